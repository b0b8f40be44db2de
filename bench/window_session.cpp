// The game in its real window on the X display named by DISPLAY, run exactly as the program
// runs it (steady clock, event pump, one precise timer) and played by a bench player through
// the window's own buttons. Every tick is timed against the moment it was due.
//
//   velquo_window_session play <seconds> <yardstick window>
//       timer_lateness_p50 / _p99 against a plain Qt socket-notifier loop run beside the game
//       for as long (velquo_yardstick_window qt-timer), and as a ratio to a bare timerfd loop
//       beside both (timer), ticks early, gaps skipped, jump_pace and rss_peak,
//       over games that stop the meter at every speed and take-off place
//   velquo_window_session reloads <count>
//       reload_rss_growth: resident memory after <count> もう一回 against after 100, each game
//       played on a manual clock as fast as the window opens and paints
//   velquo_window_session soak <seconds>   closing_scene_rss_drift: resident memory while
//                                          the thank-you scrolls and the pictures come and go
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/report.h"
#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "shell/application_setup.h"
#include "shell/running_game.h"

extern char** environ;

namespace {

using namespace velquo;
using Wall = std::chrono::steady_clock;

// Resident memory of this process now and at its peak, in MB.
double statusMb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) / 1024;
    }
    return 0;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto at = static_cast<std::size_t>(std::ceil(p / 100 * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(at, 1, v.size()) - 1];
}

// Where Go takes off, told by its Top, and the nominal flight from there in ms.
int nominalFlightMs(float goTop) {
    return goTop == 5190 ? 380 : goTop == 4620 ? 490 : 670;
}

// The runtime's steady clock, with its zero in the open: the bench times each delivery on
// the wall clock itself, to the nanosecond, against the instant its tick was due, so an
// early tick shows however the runtime rounds the time it reads.
class OpenClock final : public runtime::Clock {
  public:
    std::int64_t nowUs() const override {
        return std::chrono::floor<std::chrono::microseconds>(Wall::now() - zero).count();
    }
    const Wall::time_point zero = Wall::now();
};

// A yardstick's timer loop (`timer` or `qt-timer`), started beside the game for the same
// time; its lateness, in ms, one per wake-up, once it has ended.
class YardstickTimer {
  public:
    YardstickTimer(const std::string& yardstick, std::string mode, double seconds) {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        std::string program = yardstick, length = std::to_string(seconds);
        char* argv[] = {program.data(), mode.data(), length.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        out_ = fdopen(ends[0], "r");
    }
    std::vector<double> lateness() {
        std::vector<double> ms;
        if (!out_)
            return ms;
        for (double v = 0; std::fscanf(out_, "%lf", &v) == 1;) ms.push_back(v);
        std::fclose(out_);
        out_ = nullptr;
        if (pid_)
            waitpid(pid_, nullptr, 0);
        return ms;
    }

  private:
    pid_t pid_ = 0;
    std::FILE* out_ = nullptr;
};

enum class Mode { Play, Soak };

class Session {
  public:
    Session(Mode mode, double seconds, std::string yardstick = {})
        : mode_(mode),
          seconds_(seconds),
          yardstick_(std::move(yardstick)),
          game_(clock_, shell::openInBrowser),
          runtime_(game_.runtime),
          pump_(game_.pump) {
        runtime_.observe([this](const runtime::Delivered& d) {
            if (d.binding.event != runtime::Event::Timer)
                return;
            // How late each tick runs against the moment it was due.
            lateness_.push_back(msSinceZero() - static_cast<double>(d.atUs) / 1000);
            if (d.binding.control == "Timer5")
                heroStepAt_ = msSinceZero();
            // The player sees what the tick did once it and its repaint are over.
            QTimer::singleShot(0, qApp, [this, timer = d.binding.control] { watch(timer); });
        });
        QObject::connect(&pump_, &shell::EventPump::finished, qApp, &QCoreApplication::quit);
    }

    int run() {
        std::optional<YardstickTimer> bare, qt;
        if (mode_ == Mode::Play) {
            bare.emplace(yardstick_, "timer", seconds_);
            qt.emplace(yardstick_, "qt-timer", seconds_);
        }
        game_.start();
        newGame();
        QTimer::singleShot(std::chrono::milliseconds(static_cast<long>(seconds_ * 1000)), [this] {
            if (pump_.window())
                pump_.window()->close();
        });
        QApplication::exec();
        return mode_ == Mode::Play ? reportPlay(qt->lateness(), bare->lateness()) : reportSoak();
    }

  private:
    double msSinceZero() const {
        return std::chrono::duration<double, std::milli>(Wall::now() - clock_.zero).count();
    }

    // The bench player reacts to what a tick did, and presses from outside the event loop as
    // a player does. Ticks caught up together are all seen after the last of them, so each
    // reaction happens once a game.
    void watch(const std::string& timer) {
        if (!runtime_.loaded())
            return;
        scene::Form& f = runtime_.form();
        if (timer == "Timer1" && f("Tem").text == std::to_string(stopAt_) && !stopped_) {
            stopped_ = true;
            press("Stopu");
        } else if (timer == "Timer2" && !aimed_) {
            aimed_ = true;
            aimGo();
        } else if (timer == "Timer5" && !runtime_.running("Timer5") && !landed_) {
            landed_ = true;
            land();
        } else if (timer == "Timer6" && runtime_.running("Timer9") && !closing_) {
            closing_ = true;
            closingSceneStarted();
        }
    }

    void newGame() {
        stopped_ = aimed_ = landed_ = closing_ = false;
        // Every speed and every take-off place in turn: near, middle and far at 50 ms, near
        // and middle at 90 ms, near at 130 ms. The soak only needs one sure catch.
        static constexpr std::array<int, 6> kMeterValues{4, 2, 0, 8, 9, 10};
        stopAt_ = mode_ == Mode::Soak ? 4 : kMeterValues[games_++ % kMeterValues.size()];
    }

    // Presses Go so that Hero lands halfway through the span in which segment 23 is lit.
    void aimGo() {
        scene::Form& f = runtime_.form();
        const scene::Control& lap = f("Timer2");
        int lit = 0;
        while (f("Waku", lit).backColor != scene::colours::Yellow) ++lit;
        const double litSince = static_cast<double>(*runtime_.dueUs(lap)) / 1000 - lap.interval;
        flightMs_ = nominalFlightMs(f("Go").top);
        const double at = litSince + (23 - lit) * lap.interval + lap.interval / 2.0 - flightMs_;
        QTimer::singleShot(std::chrono::milliseconds(std::max(0L, std::lround(at - msSinceZero()))),
                           Qt::PreciseTimer, qApp, [this] {
                               goPressedAt_ = msSinceZero();
                               pressNow("Go");
                           });
    }

    void land() {
        const double flown = heroStepAt_ - goPressedAt_;
        paceOff_.push_back(std::abs(flown - flightMs_) / flightMs_ * 100);
        const bool caught = runtime_.form()("Erath").fillColor == scene::colours::Blue;
        catches_ += caught ? 1 : 0;
        if (!caught)
            pressLater("St", 500);
    }

    void closingSceneStarted() {
        if (mode_ == Mode::Soak) {
            sampleRss();
            return;
        }
        pressLater("St", 1500);
    }

    void sampleRss() {
        rss_.push_back(statusMb("VmRSS"));
        QTimer::singleShot(1000, qApp, [this] { sampleRss(); });
    }

    void press(const char* button) { pressLater(button, 0); }
    void pressLater(const char* button, int ms) {
        QTimer::singleShot(ms, qApp, [this, button] { pressNow(button); });
    }
    void pressNow(const char* button) {
        if (!pump_.window())
            return;
        const bool again = std::string(button) == "St";
        pump_.window()->findChild<QPushButton*>(button)->click();
        if (again)
            newGame();
    }

    int reportPlay(const std::vector<double>& qt, const std::vector<double>& bare) const {
        bench::Report report;
        const std::string over = std::to_string(lateness_.size()) + " ticks over " +
                                 bench::formatNumber(seconds_) + " s";
        for (const double p : {50.0, 99.0}) {
            const double game = percentile(lateness_, p);
            const double floor = qt.empty() ? NAN : percentile(qt, p);
            const double bareFloor = bare.empty() ? NAN : percentile(bare, p);
            report.figure("timer_lateness_p" + bench::formatNumber(p), game / floor,
                          "x Qt socket-notifier loop", {bench::Bound::AtMost, 1.2},
                          "game " + bench::formatNumber(game) + " ms (max " +
                              bench::formatNumber(percentile(lateness_, 100)) + " ms, " + over +
                              "), a Qt program's timerfd loop beside it " +
                              bench::formatNumber(floor) + " ms (" + std::to_string(qt.size()) +
                              " wake-ups every 10 ms); " + bench::formatNumber(game / bareFloor) +
                              " x a bare timerfd loop beside both, " +
                              bench::formatNumber(bareFloor) + " ms");
        }
        const auto early =
            std::count_if(lateness_.begin(), lateness_.end(), [](double ms) { return ms < 0; });
        report.figure("timer_ticks_early", static_cast<double>(early), "ticks",
                      {bench::Bound::AtMost, 0, bench::Weight::Correctness},
                      "each delivery on the wall clock against the instant its tick was due");
        report.figure("timer_gaps_skipped", static_cast<double>(runtime_.gapsSkipped()), "gaps",
                      {bench::Bound::AtMost, 0, bench::Weight::Correctness},
                      "no tick lost: every late one caught up, " + over);
        report.figure("jump_pace",
                      paceOff_.empty() ? NAN : *std::max_element(paceOff_.begin(), paceOff_.end()),
                      "%", {bench::Bound::AtMost, 2},
                      "off nominal at worst, " + std::to_string(paceOff_.size()) + " jumps, " +
                          std::to_string(catches_) + " catches");
        report.figure("rss_peak", statusMb("VmHWM"), "MB", {bench::Bound::AtMost, 60},
                      "the bench's own process: the game with its bench player");
        return report.exitStatus();
    }

    int reportSoak() const {
        bench::Report report;
        // The first seconds fill the painter's caches: each picture is scaled once, each
        // caption laid out once. What matters is that nothing grows after that.
        constexpr std::size_t kWarmUp = 10;
        if (rss_.size() <= kWarmUp) {
            report.figure("closing_scene_rss_drift", NAN, "MB", {bench::Bound::AtMost, 1},
                          "the closing scene ran too briefly to tell");
            return report.exitStatus();
        }
        const auto [low, high] = std::minmax_element(rss_.begin() + kWarmUp, rss_.end());
        report.figure("closing_scene_rss_drift", *high - *low, "MB", {bench::Bound::AtMost, 1},
                      std::to_string(rss_.size() - kWarmUp) + " s in the closing scene, after a " +
                          std::to_string(kWarmUp) + " s warm-up that took " +
                          bench::formatNumber(rss_[kWarmUp] - rss_.front()) + " MB; " +
                          bench::formatNumber(*low) + " to " + bench::formatNumber(*high) + " MB");
        return report.exitStatus();
    }

    const Mode mode_;
    const double seconds_;
    const std::string yardstick_;
    OpenClock clock_;
    shell::RunningGame game_;
    runtime::Runtime& runtime_;
    shell::EventPump& pump_;

    std::vector<double> lateness_;  // ms, one per delivered tick
    std::vector<double> paceOff_;   // percent, one per jump
    std::vector<double> rss_;       // MB, one per second of the closing scene
    int games_ = 0;
    int catches_ = 0;
    int stopAt_ = 0;
    bool stopped_ = false;
    bool aimed_ = false;
    bool landed_ = false;
    bool closing_ = false;
    int flightMs_ = 0;
    double goPressedAt_ = 0;
    double heroStepAt_ = 0;  // when the latest step of the jump ran
};

// もう一回 `count` times as fast as the window allows: each game on a manual clock, its ticks
// delivered through the pump as soon as they are due, Stop and Go pressed through the
// window's buttons, every window shown and painted on the X server before the next load.
int reloads(int count) {
    runtime::ManualClock clock;
    shell::RunningGame game(clock, shell::openInBrowser);
    shell::EventPump& pump = game.pump;
    runtime::Runtime& rt = game.runtime;
    const auto press = [&](const char* name) {
        pump.window()->findChild<QPushButton*>(name)->click();
    };
    const auto tickUntil = [&](const auto& done) {
        while (!done()) {
            clock.setUs(*rt.nextDueUs());
            pump.deliverDueTicks();
        }
    };
    game.start();
    std::vector<std::pair<int, double>> rss;  // after so many loads
    for (int load = 1; load <= count; ++load) {
        // The window shown and painted, and the last but one deleted, as the program's own
        // event loop does between two presses.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        press("Stopu");
        tickUntil([&] { return rt.form()("Go").enabled; });
        press("Go");
        tickUntil([&] { return rt.form()("St").visible; });
        press("St");
        if (load == 100 || load % 500 == 0 || load == count) {
            QCoreApplication::processEvents();
            rss.emplace_back(load, statusMb("VmRSS"));
        }
    }
    std::string levels;
    for (const auto& [load, mb] : rss)
        levels += (levels.empty() ? "" : ", ") + std::to_string(load) + ": " +
                  bench::formatNumber(mb) + " MB";
    bench::Report report;
    report.figure("reload_rss_growth", rss.back().second - rss.front().second, "MB",
                  {bench::Bound::AtMost, 0.1},
                  "after " + std::to_string(count) + " もう一回 against after 100; " + levels);
    if (pump.window())
        pump.window()->close();
    return report.exitStatus();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 3 ? argv[1] : "";
    if (!(mode == "play" && argc == 4) && !(mode == "soak" && argc == 3) &&
        !(mode == "reloads" && argc == 3)) {
        std::fprintf(stderr,
                     "usage: velquo_window_session play <seconds> <yardstick window>\n"
                     "       velquo_window_session soak <seconds>\n"
                     "       velquo_window_session reloads <count>\n");
        return EXIT_FAILURE;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    shell::setUpApplication(app);
    if (mode == "reloads")
        return reloads(std::atoi(argv[2]));
    return Session(mode == "play" ? Mode::Play : Mode::Soak, std::atof(argv[2]),
                   mode == "play" ? argv[3] : "")
        .run();
}
