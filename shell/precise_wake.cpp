/*
 * Turns a wait in microseconds into one call of the callback from Qt's event loop. On Linux,
 * arming sets a timerfd, whose expiry makes it readable and so triggers the notifier; elsewhere a
 * single-shot QTimer plays both parts. Arming again replaces the pending deadline.
 */
#include "shell/precise_wake.h"

#include <algorithm>

#ifdef __linux__
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#endif

namespace velquo::shell {

#ifdef __linux__

PreciseWake::PreciseWake(std::function<void()> onWake)
    : onWake_(std::move(onWake)), fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (fd_ < 0) {
        std::perror("velquo: cannot create the game's timer");
        std::exit(EXIT_FAILURE);
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        std::uint64_t expirations = 0;
        // Reading clears the expiry; left unread, the descriptor would stay readable and the
        // notifier would keep firing.
        if (read(fd_, &expirations, sizeof expirations) != sizeof expirations)
            return;  // disarmed or re-armed since it fired
        onWake_();
    });
}

PreciseWake::~PreciseWake() {
    // The notifier goes first, so that it never watches a closed descriptor.
    notifier_.reset();
    close(fd_);
}

void PreciseWake::in(std::int64_t waitUs) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // A deadline at or before now fires at once; a zero one would disarm instead.
    const std::int64_t atNs = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec +
                              std::max<std::int64_t>(waitUs, 0) * 1000 + 1;
    itimerspec deadline{};
    // The nanoseconds must stay below one second: 1500 us from 2.999 s gives 3 s and 500,001 ns.
    deadline.it_value.tv_sec = static_cast<time_t>(atNs / 1'000'000'000);
    deadline.it_value.tv_nsec = static_cast<long>(atNs % 1'000'000'000);
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &deadline, nullptr);
}

void PreciseWake::stop() {
    // An all-zero it_value disarms the timer.
    const itimerspec disarmed{};
    timerfd_settime(fd_, 0, &disarmed, nullptr);
}

#else

PreciseWake::PreciseWake(std::function<void()> onWake) : onWake_(std::move(onWake)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { onWake_(); });
}

PreciseWake::~PreciseWake() = default;

// Waits of 1 to 1000 us become 1 ms, and 1001 becomes 2.
void PreciseWake::in(std::int64_t waitUs) {
    // Whole milliseconds, rounded up: never before the moment.
    timer_.start(static_cast<int>((std::max<std::int64_t>(waitUs, 0) + 999) / 1000));
}

void PreciseWake::stop() {
    timer_.stop();
}

#endif

}  // namespace velquo::shell
