#pragma once

#include <chrono>
#include <cstdint>

namespace velquo::runtime {

// Microseconds on one monotonic time line; the runtime reads time only through a Clock.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::int64_t nowUs() const = 0;
    std::int64_t nowMs() const { return nowUs() / 1000; }
};

class SteadyClock final : public Clock {
  public:
    SteadyClock() : start_(std::chrono::steady_clock::now()) {}
    std::int64_t nowUs() const override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - start_)
            .count();
    }

  private:
    std::chrono::steady_clock::time_point start_;
};

// Time that moves only when a test moves it. The game's tables are in milliseconds, so
// set and advance take them; setUs places a moment between two milliseconds.
class ManualClock final : public Clock {
  public:
    std::int64_t nowUs() const override { return now_; }
    void set(std::int64_t ms) { now_ = ms * 1000; }
    void advance(std::int64_t ms) { now_ += ms * 1000; }
    void setUs(std::int64_t us) { now_ = us; }

  private:
    std::int64_t now_ = 0;
};

}  // namespace velquo::runtime
