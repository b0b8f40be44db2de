#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace velquo::shell {

// One wake-up of the event loop at a moment given in microseconds. On Linux a timerfd armed
// with an absolute deadline on the monotonic clock and watched by the loop, so the wait is
// not rounded to whole milliseconds; elsewhere Qt's precise timer.
class PreciseWake final : public QObject {
  public:
    explicit PreciseWake(std::function<void()> onWake);
    ~PreciseWake() override;
    PreciseWake(const PreciseWake&) = delete;
    PreciseWake& operator=(const PreciseWake&) = delete;

    // Wakes once, `waitUs` from now (at once if it is not positive); replaces any earlier.
    void in(std::int64_t waitUs);
    void stop();

  private:
    std::function<void()> onWake_;
#ifdef __linux__
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
#else
    QTimer timer_;
#endif
};

}  // namespace velquo::shell
