// How faithfully the real window keeps the game's time: the game exactly as the program runs
// it, on the steady clock in its window on the X display named by DISPLAY, played by a bench
// player whose presses go through the X server as real input (XTest), each aimed at its
// moment from a thread of its own.
//
//   velquo_fidelity_bench idle|cpu|grab|stallpress|nice <games>
//
// idle:       nothing else runs; also gives go_to_first_frame.
// cpu:        busy processes on twice as many cores as the machine has.
// grab:       another X client grabs the whole screen every 100 ms, as a screen recorder does.
// stallpress: Stop and Go are each pressed in the middle of a 250 ms stop of the game
//             (SIGSTOP), by another process. Optionally with Space or Enter instead of the
//             mouse, another stop length, and `before`: Go's stop begins 50 ms before the
//             tick that enables Go and ends <stop ms> later (Stop is then pressed unstopped):
//   velquo_fidelity_bench stallpress <games> mouse|space|enter <stop ms> around|before
// nice:       the game at nice 19 beside the busy processes of cpu; another process, not
//             niced, presses. The game may get well under 1 % of a core there, so this
//             condition plays as many of its games as finish within 3 minutes.
//
// Each game is told on stderr as it ends, so that a slow condition shows how it goes.
//
// Every game stops the meter at a chosen value (each speed and take-off place in turn) and
// presses Go so that Hero lands in the middle of the span in which segment 23 is lit. A press
// whose X server time landed more than 10 ms from its aim was not sent as meant: it is
// counted apart. Only the timing being wrong (a tick before its time, a skipped gap, or a
// press sent as meant that missed) fails the command, never a slow machine.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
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
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/report.h"
#include "bench/x_server.h"
#include "runtime/runtime.h"
#include "scene/colour.h"
#include "shell/application_setup.h"
#include "shell/running_game.h"
#include "shell/shell_desktop.h"
#include "tests/support/child_processes.h"
#include "tests/support/stall_presser.h"

// Xlib's macros (Bool, Status, ...) clash with Qt's names: it comes after every Qt header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace velquo;

constexpr double kAimToleranceMs = 10;
// How long the nice condition plays at most; its figures are of the games that finished.
constexpr auto kNiceBound = std::chrono::minutes(3);
using Input = velquo::testing::StallPresser::Input;

// The presses of stallpress and the stops around them.
struct Stalls {
    Input input = Input::LeftButton;
    std::int64_t stopUs = 250'000;
    bool beforeGoIsEnabled = false;
};

std::int64_t monotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

// The other load on the machine, for as long as the object lives: child processes.
class Load {
  public:
    enum class Kind { Idle, Cpu, Grab, StallPress, Nice };
    explicit Load(Kind kind) {
        if (kind == Kind::Cpu || kind == Kind::Nice) {
            children_.spinOnTwiceTheCores();
        } else if (kind == Kind::Grab) {
            children_.spawn([] {
                Display* d = XOpenDisplay(nullptr);
                if (!d)
                    _exit(1);
                const Window root = DefaultRootWindow(d);
                XWindowAttributes a{};
                XGetWindowAttributes(d, root, &a);
                for (;;) {
                    if (XImage* image =
                            XGetImage(d, root, 0, 0, static_cast<unsigned>(a.width),
                                      static_cast<unsigned>(a.height), AllPlanes, ZPixmap))
                        XDestroyImage(image);
                    usleep(100'000);
                }
            });
        }
    }

  private:
    velquo::testing::ChildProcesses children_;
};

// Sends a left click through the X server at a chosen moment, from a thread of its own, so
// that a busy game loop cannot hold the press back: only the X server's own time counts.
class XPress {
  public:
    ~XPress() { wait(); }
    void at(QPoint where, std::int64_t monotonicAtUs) {
        wait();
        thread_ = std::thread([where, monotonicAtUs] {
            Display* d = XOpenDisplay(nullptr);
            if (!d)
                return;
            XTestFakeMotionEvent(d, -1, where.x(), where.y(), 0);
            XFlush(d);
            const timespec when{static_cast<time_t>(monotonicAtUs / 1'000'000),
                                static_cast<long>(monotonicAtUs % 1'000'000) * 1000};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr);
            XTestFakeButtonEvent(d, 1, True, 0);
            XTestFakeButtonEvent(d, 1, False, 0);
            XCloseDisplay(d);
        });
    }
    void wait() {
        if (thread_.joinable())
            thread_.join();
    }

  private:
    std::thread thread_;
};

const char* conditionName(Load::Kind kind) {
    switch (kind) {
        case Load::Kind::Idle:
            return "idle";
        case Load::Kind::Cpu:
            return "cpu";
        case Load::Kind::Grab:
            return "grab";
        case Load::Kind::StallPress:
            return "stallpress";
        case Load::Kind::Nice:
            return "nice";
    }
    return "";
}

// Where Go takes off, told by its Top: the tick of Timer5 that lands and the nominal flight.
int landingTick(float goTop) {
    return goTop == 5190 ? 38 : goTop == 4620 ? 49 : 67;
}

class Bench {
  public:
    Bench(Load::Kind kind, int games, testing::StallPresser* presser, Stalls stalls)
        : kind_(kind),
          games_(games),
          presser_(presser),
          stalls_(stalls),
          game_(clock_, shell::openInBrowser) {
        game_.runtime.observe([this](const runtime::Delivered& d) { delivered(d); });
        QObject::connect(&game_.pump, &shell::EventPump::finished, qApp, &QCoreApplication::quit);
        // The steady clock is the monotonic one: where the runtime's zero lies on it.
        zeroUs_ = monotonicUs() - clock_.nowUs();
    }

    int run() {
        game_.start();
        newGame();
        if (kind_ == Load::Kind::Nice) {
            QTimer::singleShot(kNiceBound, qApp, [this] {
                std::fprintf(stderr, "fidelity_%s: %zu games finished within %lld s\n",
                             conditionName(kind_), played_.size(),
                             static_cast<long long>(kNiceBound / std::chrono::seconds(1)));
                boundReached_ = true;
                if (game_.pump.window())
                    game_.pump.window()->close();
                else
                    QCoreApplication::quit();
            });
        }
        QApplication::exec();
        press_.wait();
        return report();
    }

  private:
    struct Game {
        int stopAt = 0;
        std::optional<std::int64_t> lapStartUs;
        int lapStep = 0;
        std::int64_t aimUs = 0;
        std::optional<std::int64_t> goUs;     // where the press was placed: its X time
        std::optional<std::int64_t> frameUs;  // the first frame with Hero moved, on screen
        std::int64_t firstTickUs = 0;         // when the jump's first tick ran
        std::int64_t landingWallUs = 0;
        int flightMs = 0;
        std::vector<std::int64_t> lapWallUs;
        int lapIntervalMs = 0;
        bool landed = false;
        // Go, pressed as aimed, never reached the game by the lap's end: pressed again late
        // to end the game, and counted as a miss. When the press went to the server.
        bool goLost = false;
        std::optional<std::int64_t> lostSentUs;
    };

    scene::Form& form() { return game_.runtime.form(); }
    QPoint onScreen(const char* button) {
        auto* b = game_.pump.window()->findChild<QPushButton*>(button);
        return b->mapToGlobal(b->rect().center());
    }
    // A press at its moment; with stallpress, the game is stopped from `stopFromUs` (the
    // press's moment less half a stop if not given) for a stop's length.
    void pressAt(const char* button, std::int64_t runtimeUs,
                 std::optional<std::int64_t> stopFromUs = std::nullopt, bool unstopped = false) {
        if (!presser_) {
            press_.at(onScreen(button), runtimeUs + zeroUs_);
            return;
        }
        while (presser_->pressed()) {
        }
        const QPoint at = onScreen(button);
        const std::int64_t pressUs = runtimeUs + zeroUs_;
        const bool again = std::string(button) == "St";
        const Input input = again ? Input::LeftButton : stalls_.input;
        if (input != Input::LeftButton)
            game_.pump.window()->activateWindow();
        const bool stopped = kind_ == Load::Kind::StallPress && !again && !unstopped &&
                             !(stalls_.beforeGoIsEnabled && std::string(button) == "Stopu");
        const std::int64_t from = stopFromUs ? *stopFromUs + zeroUs_ : pressUs - stalls_.stopUs / 2;
        presser_->send({stopped ? from : 0, pressUs, stopped ? from + stalls_.stopUs : 0, at.x(),
                        at.y(), input});
    }

    void newGame() {
        // Near, middle and far at 50 ms; near and middle at 90 ms; near at 130 ms.
        static constexpr std::array<int, 6> kMeterValues{4, 2, 0, 8, 9, 10};
        game_now_ = Game{};
        game_now_.stopAt = kMeterValues[played_.size() % kMeterValues.size()];
        stopped_ = false;
    }

    void delivered(const runtime::Delivered& d) {
        const std::string& c = d.binding.control;
        const std::int64_t wallUs = clock_.nowUs();
        if (d.binding.event == runtime::Event::Timer) {
            lateness_.push_back(static_cast<double>(wallUs - d.atUs) / 1000);
            early_ += wallUs < d.atUs ? 1 : 0;
        }
        Game& g = game_now_;
        if (c == "Timer1" && !stopped_ && kind_ == Load::Kind::StallPress &&
            !stalls_.beforeGoIsEnabled) {
            // The stop around the press begins before it: aim at the tick that lights the
            // chosen segment at least a stop's half ahead, one segment a tick.
            stopped_ = true;
            const std::int64_t interval = std::int64_t{form()("Timer1").interval} * 1000;
            int ticks = (g.stopAt - game_.game.meterStep % 11 + 11) % 11;
            while (ticks * interval < stalls_.stopUs / 2 + 30'000) ticks += 11;
            pressAt("Stopu", d.atUs + ticks * interval + 15'000);
        } else if (c == "Timer1" && !stopped_ && game_.game.meterStep % 11 == g.stopAt) {
            // This tick lights the chosen segment: press Stop in the middle of its 30 ms.
            stopped_ = true;
            pressAt("Stopu", d.atUs + 15'000);
        } else if (c == "Timer3" && stalls_.beforeGoIsEnabled && !g.lapStartUs) {
            // The first choice tick sets the lap's speed and when it starts: Go's stop is
            // planned from before that start, once the tick has run.
            QTimer::singleShot(0, qApp, [this] {
                game_now_.lapStartUs = game_.runtime.dueUs(form()("Timer4"));
                game_now_.lapStep = game_.game.lapStep;
                aimGo();
            });
        } else if (c == "Timer4" && !stalls_.beforeGoIsEnabled) {
            g.lapStartUs = d.atUs;
            g.lapStep = game_.game.lapStep;
            QTimer::singleShot(0, qApp, [this] { aimGo(); });
        } else if (c == "Timer2") {
            g.lapWallUs.push_back(wallUs);
            QTimer::singleShot(0, qApp, [this] { lapOver(); });
        } else if (c == "Go" && !g.goUs) {
            g.goUs = d.atUs;
        } else if (c == "Timer5" && g.goUs) {
            if (!g.firstTickUs) {
                // Once this tick's repaint is on its way to the X server, control is back
                // here; the frame is shown once the server has it.
                g.firstTickUs = wallUs;
                QTimer::singleShot(0, qApp, [this] {
                    bench::waitForTheServer();
                    game_now_.frameUs = clock_.nowUs();
                });
            }
            // A stop over the whole jump has every tick of it caught up at once.
            g.landingWallUs = wallUs;
            QTimer::singleShot(0, qApp, [this] { afterJumpTick(); });
        }
    }

    // Hero lands halfway through the span in which segment 23 is lit.
    void aimGo() {
        if (boundReached_)
            return;
        Game& g = game_now_;
        const scene::Form& f = form();
        g.lapIntervalMs = f("Timer2").interval;
        const std::int64_t interval = std::int64_t{g.lapIntervalMs} * 1000;
        const int tick = landingTick(f("Go").top);
        g.flightMs = tick * 10;
        const std::int64_t litFrom = *g.lapStartUs + (24 - g.lapStep) * interval;
        g.aimUs = litFrom + interval / 2 - tick * 10'000;
        if (stalls_.beforeGoIsEnabled)
            pressAt("Go", g.aimUs, *g.lapStartUs - 50'000);
        else
            pressAt("Go", g.aimUs);
    }

    void lapOver() {
        Game& g = game_now_;
        if (boundReached_ || game_.runtime.running("Timer2") || g.goUs || g.goLost || !g.aimUs)
            return;
        g.goLost = true;
        if (presser_) {
            if (const auto pressed = presser_->pressed())
                g.lostSentUs = pressed->sentUs - zeroUs_;
        }
        std::fprintf(stderr, "fidelity_%s: Go never reached the game; pressed again to end it\n",
                     conditionName(kind_));
        pressAt("Go", clock_.nowUs() + 100'000, std::nullopt, true);
    }

    void afterJumpTick() {
        Game& g = game_now_;
        if (boundReached_ || g.landed || game_.runtime.running("Timer5"))
            return;
        g.landed = true;
        const bool caught = form()("Erath").fillColor == scene::colours::Blue;
        played_.push_back({g, caught});
        const double offMs = g.goUs ? static_cast<double>(*g.goUs - g.aimUs) / 1000 : NAN;
        char off[32];
        std::snprintf(off, sizeof off, "%+.2f", offMs);
        const std::string how =
            g.goLost ? "never reached the game"
                     : "placed " + std::string(off) + " ms from its aim" +
                           (std::abs(offMs) > kAimToleranceMs ? " (counted apart)" : "");
        std::fprintf(stderr, "fidelity_%s game %zu of %d: %s, Go %s\n", conditionName(kind_),
                     played_.size(), games_, caught ? "caught" : "missed", how.c_str());
        if (static_cast<int>(played_.size()) >= games_) {
            QTimer::singleShot(200, qApp, [this] { game_.pump.window()->close(); });
            return;
        }
        waitForAgain();
    }

    // もう一回 shows at once after a miss, after the drop after a catch.
    void waitForAgain() {
        if (boundReached_)
            return;
        if (!form()("St").visible) {
            QTimer::singleShot(50, qApp, [this] { waitForAgain(); });
            return;
        }
        pressAt("St", clock_.nowUs() + 100'000);
        QTimer::singleShot(150, qApp, [this] { newGame(); });
    }

    int report() const {
        const std::string name = std::string("fidelity_") + conditionName(kind_);
        const std::string condition =
            kind_ == Load::Kind::Idle         ? "nothing else running"
            : kind_ == Load::Kind::Cpu        ? "busy processes on twice the cores"
            : kind_ == Load::Kind::Grab       ? "the screen grabbed every 100 ms"
            : kind_ == Load::Kind::StallPress ? stallCondition()
                                              : "the game at nice 19, busy processes on twice "
                                                "the cores";
        const std::string played =
            std::to_string(played_.size()) + " games" +
            (boundReached_
                 ? " finished within " + std::to_string(kNiceBound / std::chrono::seconds(1)) + " s"
                 : "");
        int asMeant = 0, caught = 0;
        std::vector<double> jumpOff, lapOff, toFrame, toFirstTick;
        for (const auto& [g, wasCaught] : played_) {
            if (g.lapWallUs.size() >= 2) {
                const auto span = static_cast<double>(g.lapWallUs.back() - g.lapWallUs.front());
                const double nominal =
                    static_cast<double>(g.lapWallUs.size() - 1) * g.lapIntervalMs * 1000;
                lapOff.push_back(std::abs(span / nominal - 1) * 100);
            }
            if (g.goLost) {
                const bool sentAsMeant =
                    !g.lostSentUs ||
                    std::abs(static_cast<double>(*g.lostSentUs - g.aimUs)) / 1000 <=
                        kAimToleranceMs;
                asMeant += sentAsMeant ? 1 : 0;
                continue;
            }
            if (!g.goUs)
                continue;
            const auto flown = static_cast<double>(g.landingWallUs - *g.goUs);
            jumpOff.push_back(std::abs(flown / (g.flightMs * 1000.0) - 1) * 100);
            if (g.frameUs) {
                toFrame.push_back(static_cast<double>(*g.frameUs - *g.goUs) / 1000);
                toFirstTick.push_back(static_cast<double>(g.firstTickUs - *g.goUs) / 1000);
            }
            if (std::abs(static_cast<double>(*g.goUs - g.aimUs)) / 1000 > kAimToleranceMs)
                continue;
            ++asMeant;
            caught += wasCaught ? 1 : 0;
        }
        const auto worst = [](const std::vector<double>& v) {
            return v.empty() ? NAN : *std::max_element(v.begin(), v.end());
        };
        bench::Report report;
        if (kind_ == Load::Kind::Idle) {
            report.ratio("go_to_first_frame", toFrame, toFirstTick, "ms", "first Timer5 tick", 1.05,
                         "from the Go press's X time to the X server holding the repaint with "
                         "Hero moved, against the delivery of the tick that moved him");
        }
        if (kind_ == Load::Kind::Idle) {
            const std::vector<double> blocks = homePageRequestBlocks();
            report.distribution("hp_request_loop_block", blocks, "ms", {bench::Bound::AtMost, 1},
                                std::to_string(blocks.size()) +
                                    " browser requests as HP makes them, to a stand-in opener "
                                    "that exits at once");
        }
        report.figure(name + "_ticks_early", early_, "ticks",
                      {bench::Bound::AtMost, 0, bench::Weight::Correctness}, condition);
        report.figure(name + "_gaps_skipped", static_cast<double>(game_.runtime.gapsSkipped()),
                      "gaps", {bench::Bound::AtMost, 0, bench::Weight::Correctness}, condition);
        report.figure(name + "_jump_pace", worst(jumpOff), "%", {bench::Bound::AtMost, 2},
                      "off 380/490/670 ms at worst, the press's X time to the landing tick; " +
                          bench::formatSpread(jumpOff) + " % over " +
                          std::to_string(jumpOff.size()) + " jumps, " + condition);
        report.figure(name + "_lap_pace", worst(lapOff), "%", {bench::Bound::AtMost, 2},
                      "off the chosen interval at worst, first to last lap tick; " +
                          bench::formatSpread(lapOff) + " %, " + condition);
        report.figure(name + "_catches_missed", asMeant - caught, "games",
                      {bench::Bound::AtMost, 0, bench::Weight::Correctness},
                      std::to_string(caught) + " catches of " + std::to_string(asMeant) +
                          " presses sent as meant; " +
                          std::to_string(played_.size() - static_cast<std::size_t>(asMeant)) +
                          " of " + std::to_string(played_.size()) +
                          " games counted apart, their press's X time more than 10 ms off its "
                          "aim; " +
                          played + ", " + condition);
        return report.exitStatus();
    }

    // How long the browser request holds up the loop: the game's own request, to a
    // stand-in xdg-open first on PATH, so that no real browser starts.
    static std::vector<double> homePageRequestBlocks() {
        char dir[] = "/tmp/velquo-opener-XXXXXX";
        if (!mkdtemp(dir))
            return {};
        const std::string opener = std::string(dir) + "/xdg-open";
        if (std::FILE* f = std::fopen(opener.c_str(), "w")) {
            std::fputs("#!/bin/sh\nexit 0\n", f);
            std::fclose(f);
        }
        chmod(opener.c_str(), 0700);
        const std::string path = std::string(dir) + ":" + std::getenv("PATH");
        setenv("PATH", path.c_str(), 1);
        std::vector<double> ms;
        for (int i = 0; i < 20; ++i) {
            const auto start = std::chrono::steady_clock::now();
            shell::openInBrowser(
                {0, "open", "https://velquo.example/", nullptr, nullptr, game::kShowNormal});
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            usleep(20'000);
        }
        usleep(200'000);
        std::remove(opener.c_str());
        rmdir(dir);
        return ms;
    }

    std::string stallCondition() const {
        const std::string by = stalls_.input == Input::LeftButton ? "the mouse"
                               : stalls_.input == Input::Space    ? "Space"
                                                                  : "Enter";
        const std::string stop = std::to_string(stalls_.stopUs / 1000) + " ms stop";
        return stalls_.beforeGoIsEnabled
                   ? "Go pressed by " + by + " during a " + stop +
                         " begun 50 ms before Go is enabled"
                   : "Stop and Go each pressed by " + by + " during a " + stop;
    }

    const Load::Kind kind_;
    const int games_;
    testing::StallPresser* presser_;
    const Stalls stalls_;
    runtime::SteadyClock clock_;
    shell::RunningGame game_;
    std::int64_t zeroUs_ = 0;
    XPress press_;
    Game game_now_;
    bool stopped_ = false;
    bool boundReached_ = false;
    std::vector<std::pair<Game, bool>> played_;
    std::vector<double> lateness_;
    int early_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string condition = argc >= 3 ? argv[1] : "";
    const int games = argc >= 3 ? std::atoi(argv[2]) : 0;
    std::optional<Load::Kind> kind;
    for (const Load::Kind k : {Load::Kind::Idle, Load::Kind::Cpu, Load::Kind::Grab,
                               Load::Kind::StallPress, Load::Kind::Nice}) {
        if (condition == conditionName(k))
            kind = k;
    }
    Stalls stalls;
    bool understood = argc == 3 || (argc == 6 && kind == Load::Kind::StallPress);
    if (argc == 6) {
        const std::string input = argv[3], begins = argv[5];
        stalls.input = input == "space"   ? Input::Space
                       : input == "enter" ? Input::Enter
                                          : Input::LeftButton;
        stalls.stopUs = std::int64_t{std::atoi(argv[4])} * 1000;
        stalls.beforeGoIsEnabled = begins == "before";
        understood = understood && (input == "mouse" || input == "space" || input == "enter") &&
                     stalls.stopUs > 0 && (begins == "around" || begins == "before");
    }
    if (!kind || games <= 0 || !understood) {
        std::fprintf(stderr,
                     "usage: velquo_fidelity_bench idle|cpu|grab|stallpress|nice <games>\n"
                     "       velquo_fidelity_bench stallpress <games> mouse|space|enter "
                     "<stop ms> around|before\n");
        return EXIT_FAILURE;
    }
    // The load and the presser start before the window, so that nothing of the game is forked
    // with them, and before the game is niced, so that they are not.
    const Load load(*kind);
    std::optional<testing::StallPresser> presser;
    if (*kind == Load::Kind::StallPress || *kind == Load::Kind::Nice)
        presser.emplace();
    if (*kind == Load::Kind::Nice)
        setpriority(PRIO_PROCESS, 0, 19);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    shell::setUpApplication(app);
    return Bench(*kind, games, presser ? &*presser : nullptr, stalls).run();
}
