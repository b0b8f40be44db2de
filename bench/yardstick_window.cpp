// The yardsticks for the game's own start and its meter phase, each a Qt window of the
// game's client size:
//   bare  paints one colour: what any Qt program pays to put a first frame on screen
//   text  shows one Japanese label in the face that stands in for the game's Gothic: what
//         any Qt program pays to show its first text, font set-up included
//   box   paints one colour and repaints one box of a meter segment's size every 30 ms, as
//         the meter climbs: what any Qt program pays to keep a box moving
//
//   timer a loop with no window: a timerfd with absolute deadlines every 10 ms, watched by
//         poll, for <seconds>, as the game's own wake-up is; prints how late each wake-up
//         was, in ms, one a line: the floor of the game's timer lateness on this machine
//   qt-timer  the same timerfd watched by a QSocketNotifier in a Qt program with the bare
//         window shown: the floor of the game's timer lateness for any Qt program
//
//   velquo_yardstick_window bare|text|box
//   velquo_yardstick_window timer|qt-timer <seconds>
#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/one_colour_window.h"

namespace {

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

int timerLoop(double seconds) {
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (fd < 0)
        return 1;
    constexpr std::int64_t kPeriodNs = 10'000'000;
    const std::int64_t end = nowNs() + static_cast<std::int64_t>(seconds * 1e9);
    for (std::int64_t due = nowNs() + kPeriodNs; due < end; due += kPeriodNs) {
        const itimerspec at{
            {0, 0},
            {static_cast<time_t>(due / 1'000'000'000), static_cast<long>(due % 1'000'000'000)}};
        timerfd_settime(fd, TFD_TIMER_ABSTIME, &at, nullptr);
        pollfd wake{fd, POLLIN, 0};
        while (poll(&wake, 1, -1) != 1) {
        }
        std::uint64_t expirations = 0;
        if (read(fd, &expirations, sizeof expirations) < 0)
            return 1;
        std::printf("%.6f\n", static_cast<double>(nowNs() - due) / 1e6);
    }
    close(fd);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

void armAt(int fd, std::int64_t dueNs) {
    const itimerspec at{
        {0, 0},
        {static_cast<time_t>(dueNs / 1'000'000'000), static_cast<long>(dueNs % 1'000'000'000)}};
    timerfd_settime(fd, TFD_TIMER_ABSTIME, &at, nullptr);
}

int qtTimerLoop(int argc, char** argv, double seconds) {
    QApplication app(argc, argv);
    velquo::bench::OneColourWindow window;
    window.show();
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0)
        return 1;
    constexpr std::int64_t kPeriodNs = 10'000'000;
    const std::int64_t end = nowNs() + static_cast<std::int64_t>(seconds * 1e9);
    std::int64_t due = nowNs() + kPeriodNs;
    armAt(fd, due);
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        std::uint64_t expirations = 0;
        if (read(fd, &expirations, sizeof expirations) != sizeof expirations)
            return;
        std::printf("%.6f\n", static_cast<double>(nowNs() - due) / 1e6);
        due += kPeriodNs;
        if (due >= end)
            QApplication::quit();
        else
            armAt(fd, due);
    });
    const int status = QApplication::exec();
    close(fd);
    return status == 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc >= 2 ? argv[1] : "";
    if (kind == "timer" && argc == 3)
        return timerLoop(std::atof(argv[2]));
    if (kind == "qt-timer" && argc == 3) {
        int qtArgc = 1;
        return qtTimerLoop(qtArgc, argv, std::atof(argv[2]));
    }
    if (argc != 2 || (kind != "bare" && kind != "text" && kind != "box")) {
        std::fprintf(stderr,
                     "usage: velquo_yardstick_window bare|text|box\n"
                     "       velquo_yardstick_window timer|qt-timer <seconds>\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    velquo::bench::OneColourWindow bare;
    QLabel label(QString::fromUtf8("地球の余分なＣＯ２を落とせ"));
    const bool text = kind == "text";
    QWidget& window = text ? static_cast<QWidget&>(label) : bare;
    if (text) {
        QFont font("IPAPGothic");
        font.setPixelSize(32);
        font.setBold(true);
        label.setFont(font);
        label.setAlignment(Qt::AlignTop | Qt::AlignLeft);
    }
    QTimer meter;
    if (kind == "box") {
        meter.setTimerType(Qt::PreciseTimer);
        QObject::connect(&meter, &QTimer::timeout, &bare,
                         [&bare] { bare.repaint(76, 370, 34, 21); });
        meter.start(30);
    }
    window.setWindowTitle(QString::fromStdString(kind));
    label.resize(bare.size());
    window.show();
    return QApplication::exec();
}
