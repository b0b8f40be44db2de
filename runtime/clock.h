#pragma once

#include <chrono>
#include <cstdint>

namespace velquo::runtime {

// Milliseconds on one monotonic time line; the runtime reads time only through a Clock.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMs() const = 0;
};

class SteadyClock final : public Clock {
  public:
    SteadyClock() : start_(std::chrono::steady_clock::now()) {}
    std::int64_t nowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start_)
            .count();
    }

  private:
    std::chrono::steady_clock::time_point start_;
};

// Time that moves only when a test moves it.
class ManualClock final : public Clock {
  public:
    std::int64_t nowMs() const override { return now_; }
    void set(std::int64_t ms) { now_ = ms; }
    void advance(std::int64_t ms) { now_ += ms; }

  private:
    std::int64_t now_ = 0;
};

}  // namespace velquo::runtime
