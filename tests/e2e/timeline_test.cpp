// The game in its real window, played with real X input at real speed, is recorded and then
// replayed on a manual clock: the press timestamps alone must give the same game, delivery
// for delivery, however late the host got round to each event.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "game/game.h"
#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "scene/colour.h"
#include "shell/running_game.h"
#include "tests/support/child_processes.h"
#include "tests/support/colour_printer.h"
#include "tests/support/display_relay.h"
#include "tests/support/stall_presser.h"
#include "x_session.h"

namespace velquo::testing {

extern XSession* xSession;
extern StallPresser* stallPresser;
extern DisplayRelay* displayRelay;

namespace {

using namespace std::chrono_literals;

struct Delivery {
    std::string control;
    runtime::Event event;
    std::int64_t atUs;
    std::uint64_t load;
    bool operator==(const Delivery&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Delivery& d) {
    return os << d.control << (d.event == runtime::Event::Click ? " click" : " tick") << " at "
              << d.atUs << " us in load " << d.load;
}

// How a game ended: the Earth's colour and whether ざんねん shows.
struct Outcome {
    scene::Colour earth;
    bool missShown;
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const scene::Form& f) {
    return {f("Erath").fillColor, f("Kome", 3).visible};
}

// The window's client height, which the drop reads: the real window keeps its design size.
class DesignWindow final : public game::Desktop {
  public:
    float scaleHeight() const override { return 8520; }
    std::intptr_t windowHandle() const override { return 1; }
};

// Plays `presses` (the clicks of a recorded game, at their moments) on a manual clock from
// a load at `loadUs`, stepping to every due tick on the way as a loop that is never late
// would, up to `untilUs`.
struct Replay {
    Replay(std::int64_t loadUs, const std::vector<Delivery>& presses, std::int64_t untilUs)
        : runtime(clock, shell::windowForms()),
          game(runtime, desktop, [](const game::BrowserRequest&) {}) {
        runtime.bind(game.bindings());
        runtime.observe([this](const runtime::Delivered& d) {
            log.push_back({d.binding.control, d.binding.event, d.atUs, d.load});
        });
        clock.setUs(loadUs);
        runtime.show();
        for (const Delivery& p : presses) {
            stepTo(p.atUs);
            runtime.click(p.control, p.atUs);
        }
        stepTo(untilUs);
    }
    void stepTo(std::int64_t us) {
        for (auto due = runtime.nextDueUs(); due && *due <= us; due = runtime.nextDueUs()) {
            clock.setUs(*due);
            runtime.deliverNextTick();
        }
        clock.setUs(us);
    }

    runtime::ManualClock clock;
    DesignWindow desktop;
    runtime::Runtime runtime;
    game::Game game;
    std::vector<Delivery> log;
};

// The game exactly as the program runs it, on the steady clock, with every delivery seen.
class LiveGame {
  public:
    LiveGame() : game(clock, [](const game::BrowserRequest&) {}) {
        game.runtime.observe([this](const runtime::Delivered& d) {
            log.push_back({d.binding.control, d.binding.event, d.atUs, d.load});
            if (onDelivery)
                onDelivery(log.back());
        });
        game.start();
        // The first meter tick is due one Interval after the load.
        const scene::Control& meter = game.runtime.form()("Timer1");
        loadUs = *game.runtime.dueUs(meter) - std::int64_t{meter.interval} * 1000;
        ready = QTest::qWaitForWindowExposed(window());
    }
    ~LiveGame() {
        for (auto& p : xdotools) p->waitForFinished(5000);
    }

    QWidget* window() { return game.pump.window(); }
    runtime::Runtime& runtime() { return game.runtime; }
    bool running(const char* timer) { return game.runtime.running(timer); }
    std::int64_t nowUs() const { return clock.nowUs(); }
    // The moment of the loop's last delivery: a record ends there. The clock's own now may
    // already be past a tick that came due and that the loop has not got to yet.
    std::int64_t lastDeliveredUs() const { return log.back().atUs; }

    // Runs the loop until `done` holds; false if it never did within the time given.
    bool playUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
        return waitFor(done, timeout, [] { QTest::qWait(2); });
    }

    // Runs xdotool on the test's display without holding up the game's loop.
    void xdotool(const QStringList& arguments) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(xSession->environment());
        p->start("xdotool", arguments);
        xdotools.push_back(std::move(p));
    }
    QStringList pointerOnto(const char* button) {
        QWidget* b = window()->findChild<QPushButton*>(button);
        const QPoint at = b->mapToGlobal(b->rect().center());
        return {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())};
    }
    // A real press: the pointer moves onto the button and the left button goes down and up.
    // (The move waits until the pointer has moved, so it must not be there already.)
    void press(const char* button) { xdotool(pointerOnto(button) + QStringList{"click", "1"}); }

    // Where the press that the runtime placed last went.
    std::vector<Delivery> presses() const {
        std::vector<Delivery> p;
        for (const Delivery& d : log) {
            if (d.event == runtime::Event::Click)
                p.push_back(d);
        }
        return p;
    }

    runtime::SteadyClock clock;
    shell::RunningGame game;
    std::vector<Delivery> log;
    std::function<void(const Delivery&)> onDelivery;
    std::int64_t loadUs = 0;
    bool ready = false;
    std::vector<std::unique_ptr<QProcess>> xdotools;
};

// The deliveries up to `untilUs`.
std::vector<Delivery> upTo(const std::vector<Delivery>& log, std::int64_t untilUs) {
    std::vector<Delivery> kept;
    for (const Delivery& d : log) {
        if (d.atUs <= untilUs)
            kept.push_back(d);
    }
    return kept;
}

void expectSameDeliveries(const std::vector<Delivery>& live,
                          const std::vector<Delivery>& replayed) {
    ASSERT_FALSE(live.empty());
    const std::size_t n = std::min(live.size(), replayed.size());
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(live[i], replayed[i]) << "delivery " << i;
    EXPECT_EQ(live.size(), replayed.size());
}

// Where the player must press Go for Hero to land halfway through the span in which segment
// 23 is lit, given the lap's start; the landing tests on tick 38, 49 or 67 of Timer5.
std::int64_t aimAtTheCatchWindow(const scene::Form& f, std::int64_t lapStartUs, int lapStep) {
    const std::int64_t interval = std::int64_t{f("Timer2").interval} * 1000;
    const float goTop = f("Go").top;
    const int landingTick = goTop == 5190 ? 38 : goTop == 4620 ? 49 : 67;
    const std::int64_t litFrom = lapStartUs + (24 - lapStep) * interval;
    return litFrom + interval / 2 - landingTick * 10'000;
}

TEST(Timeline, ARecordedRealWindowGameReplaysDeliveryForDelivery) {
    LiveGame live;
    ASSERT_TRUE(live.ready) << "the window did not show";
    ASSERT_TRUE(live.playUntil([&] { return live.runtime().form()("Tem").text == "2"; }));
    live.press("Stopu");
    ASSERT_TRUE(live.playUntil([&] { return live.running("Timer2"); })) << "no lap";
    live.xdotool(live.pointerOnto("Go"));
    QTest::qWait(700);
    live.xdotool({"click", "1"});
    ASSERT_TRUE(live.playUntil([&] {
        return !live.presses().empty() && !live.running("Timer5") &&
               live.presses().back().control == "Go";
    }));
    const Outcome played = outcomeOf(live.runtime().form());
    ASSERT_TRUE(live.playUntil([&] { return live.runtime().form()("St").visible; }));
    live.press("St");
    ASSERT_TRUE(live.playUntil([&] { return live.runtime().loadCount() == 2; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(live.window()));
    QTest::qWait(200);
    live.press("Stopu");
    ASSERT_TRUE(live.playUntil([&] { return !live.running("Timer1"); }));
    QTest::qWait(400);
    const std::int64_t until = live.lastDeliveredUs();
    const std::vector<Delivery> presses = live.presses();
    ASSERT_EQ(presses.size(), 4u) << "Stop, Go, again, Stop";

    Replay replay(live.loadUs, presses, until);
    expectSameDeliveries(upTo(live.log, until), replay.log);
    EXPECT_EQ(replay.runtime.loadCount(), 2u);
    EXPECT_EQ(replay.game.lapStep, live.game.game.lapStep);
    EXPECT_EQ(replay.game.meterStep, live.game.game.meterStep);
    const Replay firstGame(live.loadUs, {presses[0], presses[1]}, presses[2].atUs - 1);
    EXPECT_EQ(outcomeOf(firstGame.runtime.form()), played);
}

class StalledJump : public ::testing::TestWithParam<int> {};

TEST_P(StalledJump, AStallOfTheLoopDuringTheJumpChangesNoOutcome) {
    const auto stall = std::chrono::milliseconds(GetParam());
    LiveGame live;
    ASSERT_TRUE(live.ready) << "the window did not show";
    ASSERT_TRUE(live.playUntil([&] { return live.runtime().form()("Tem").text == "4"; }));
    live.press("Stopu");
    std::int64_t lapStartUs = -1;
    int lapStep = -1;
    live.onDelivery = [&](const Delivery& d) {
        if (d.control == "Timer4") {
            lapStartUs = d.atUs;
            lapStep = live.game.game.lapStep;
        }
        // The loop is held up a while into the flight, as by a busy desktop.
        if (d.control == "Go")
            QTimer::singleShot(120ms, [stall] { std::this_thread::sleep_for(stall); });
    };
    ASSERT_TRUE(live.playUntil([&] { return live.running("Timer2"); })) << "no lap";
    ASSERT_GE(lapStartUs, 0);
    live.xdotool(live.pointerOnto("Go"));
    const std::int64_t aimUs = aimAtTheCatchWindow(live.runtime().form(), lapStartUs, lapStep);
    // xdotool takes a moment to start; the press's own timestamp says when it came.
    QTimer::singleShot(std::chrono::milliseconds((aimUs - live.nowUs()) / 1000 - 3),
                       Qt::PreciseTimer, [&] {
                           live.xdotool({"click", "1"});
                       });
    ASSERT_TRUE(live.playUntil([&] {
        return !live.presses().empty() && live.presses().back().control == "Go" &&
               !live.running("Timer5");
    }));
    const Outcome played = outcomeOf(live.runtime().form());
    const std::int64_t until = live.lastDeliveredUs();
    const std::vector<Delivery> presses = live.presses();

    Replay replay(live.loadUs, presses, until);
    expectSameDeliveries(upTo(live.log, until), replay.log);
    EXPECT_EQ(outcomeOf(replay.runtime.form()), played);
    // A press that came as aimed lands in the middle of the catch window: a catch, stall or
    // not. (On a very busy machine xdotool may send it off the aim; the replay still holds.)
    const std::int64_t off = presses.back().atUs - aimUs;
    if (std::abs(off) <= 10'000) {
        EXPECT_COLOUR_EQ(played.earth, scene::colours::Blue)
            << "pressed " << off << " us off the aim";
    } else {
        std::printf("the press came %lld us off its aim\n", static_cast<long long>(off));
    }
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledJump, ::testing::Values(40, 100, 250),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

// The other load on a busy desktop: spinning processes on twice as many cores as the machine
// has, for as long as the object lives.
class BusyLoops {
  public:
    BusyLoops() { children_.spinOnTwiceTheCores(); }

  private:
    velquo::testing::ChildProcesses children_;
};

// Where the stop lies: around the press, which then finds its button as it was before the
// stop; or from before the tick that enables Go (and gives it the focus) until after the
// press, which then finds Go greyed at the game's waking, though it was made after Go was
// enabled.
enum class StopBegins { AroundThePress, BeforeGoIsEnabled };

struct StallCase {
    int stopMs;
    StallPresser::Input input;
    StopBegins begins = StopBegins::AroundThePress;
};

const char* inputName(StallPresser::Input input) {
    switch (input) {
        case StallPresser::Input::LeftButton:
            return "Mouse";
        case StallPresser::Input::Space:
            return "Space";
        case StallPresser::Input::Enter:
            return "Enter";
    }
    return "?";
}

void PrintTo(const StallCase& c, std::ostream* os) {
    *os << c.stopMs << " ms stop"
        << (c.begins == StopBegins::BeforeGoIsEnabled ? " from before Go is enabled" : "")
        << ", by " << inputName(c.input);
}

// How far the presser may come off its aim and still have made the press as meant (well
// inside the catch window); past it the game is played again, as a failure of the test's own
// driver, not of the game.
constexpr std::int64_t kDriverToleranceUs = 10'000;
// How far a press may be placed from the moment it went to the server: the stamp's
// millisecond, and the estimate of where the server's clock lies against the game's.
constexpr std::int64_t kPlacementToleranceUs = 2'000;
// On Wayland the stamp is weston's, made when it reads the press from the X server as a
// client of its own: beside busy loops up to some tens of milliseconds after the X server
// made it. A press counted from the game's waking is half a stop late, 125 ms and more.
constexpr std::int64_t kCompositorStampUs = 50'000;

enum class Attempt { Played, DriverMissed };

// One press of the presser's on the game's time line, with the stop around it.
struct StoppedPress {
    const char* button;
    std::int64_t atUs;
    std::int64_t stopFromUs = 0;  // 0: no stop
    std::int64_t stopToUs = 0;
    // The stop must have begun by then, or the press tests something else.
    std::int64_t stoppedByUs = INT64_MAX;
};

// Presses a button at its moment while the whole process is stopped around the press, and
// checks that the game placed the click where the press was made, not where the game woke
// up.
Attempt pressWhileStopped(LiveGame& live, const StoppedPress& p, StallPresser::Input input) {
    const std::int64_t zeroUs = monotonicUs() - live.nowUs();
    if (std::min(p.stopFromUs == 0 ? p.atUs : p.stopFromUs, p.atUs) < live.nowUs() + 20'000) {
        std::printf("too late to stop the game before %s's aim: played again\n", p.button);
        return Attempt::DriverMissed;
    }
    QWidget* b = live.window()->findChild<QPushButton*>(p.button);
    const QPoint centre = b->mapToGlobal(b->rect().center());
    const std::size_t clicksBefore = live.presses().size();
    const auto onMonotonic = [zeroUs](std::int64_t us) { return us == 0 ? 0 : us + zeroUs; };
    stallPresser->send({onMonotonic(p.stopFromUs), p.atUs + zeroUs, onMonotonic(p.stopToUs),
                        centre.x(), centre.y(), input});
    std::optional<StallPresser::Pressed> pressed;
    EXPECT_TRUE(live.playUntil([&] {
        if (!pressed)
            pressed = stallPresser->pressed();
        return pressed && live.presses().size() > clicksBefore;
    })) << p.button
        << " was never clicked";
    if (!pressed || live.presses().size() <= clicksBefore)
        return Attempt::Played;
    const std::int64_t sentUs = pressed->sentUs - zeroUs;
    const std::int64_t doneUs = pressed->doneUs - zeroUs;
    if (sentUs - p.atUs > kDriverToleranceUs || doneUs - p.atUs > kDriverToleranceUs) {
        std::printf("the presser pressed %s %lld to %lld us after its aim: played again\n",
                    p.button, static_cast<long long>(sentUs - p.atUs),
                    static_cast<long long>(doneUs - p.atUs));
        return Attempt::DriverMissed;
    }
    if (pressed->stoppedUs - zeroUs > p.stoppedByUs) {
        std::printf("the presser stopped the game %lld us late: played again\n",
                    static_cast<long long>(pressed->stoppedUs - zeroUs - p.stoppedByUs));
        return Attempt::DriverMissed;
    }
    const Delivery click = live.presses()[clicksBefore];
    EXPECT_EQ(click.control, p.button);
    const std::int64_t stampedBy =
        doneUs + kPlacementToleranceUs +
        (QGuiApplication::platformName() == "wayland" ? kCompositorStampUs : 0);
    EXPECT_LE(click.atUs, stampedBy)
        << p.button << " was placed " << (click.atUs - doneUs) / 1000
        << " ms after its press: it counted from when the game got to it, not from its stamp";
    EXPECT_GE(click.atUs, sentUs - kPlacementToleranceUs)
        << p.button << " was placed " << (sentUs - click.atUs) / 1000 << " ms before its press";
    return Attempt::Played;
}

// The first meter tick from which the meter can still be stopped in the middle of a segment,
// `leadUs` ahead, on a value that chooses the fast lap (all but the last three).
std::int64_t aimAtAFastLap(LiveGame& live, std::int64_t leadUs) {
    const scene::Control& meter = live.runtime().form()("Timer1");
    const std::int64_t interval = std::int64_t{meter.interval} * 1000;
    std::int64_t at = *live.runtime().dueUs(meter) + 15'000;
    // The tick due next shows meterStep's segment.
    for (int shown = live.game.game.meterStep % 11; at < live.nowUs() + leadUs || shown >= 8;
         shown = (shown + 1) % 11) {
        at += interval;
    }
    return at;
}

// One game with Stop and then Go each pressed while the game is stopped: Stop in the middle
// of a meter segment's 30 ms, Go in the middle of the catch window. Every such game catches.
Attempt playStalledGame(const StallCase& c) {
    LiveGame live;
    EXPECT_TRUE(live.ready) << "the window did not show";
    if (!live.ready)
        return Attempt::Played;
    if (c.input != StallPresser::Input::LeftButton) {
        live.window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(live.window())) << "the window took no keys";
    }
    std::int64_t lapStartUs = -1;
    int lapStep = -1;
    live.onDelivery = [&](const Delivery& d) {
        if (d.control == "Timer4") {
            lapStartUs = d.atUs;
            lapStep = live.game.game.lapStep;
        }
    };
    // Let the meter run a little, so that the stamps of the first inputs tie the clocks.
    QTest::qWait(300);
    const std::int64_t half = std::int64_t{c.stopMs} * 500;
    if (c.begins == StopBegins::AroundThePress) {
        const std::int64_t stopAt = aimAtAFastLap(live, half + 50'000);
        if (pressWhileStopped(live, {"Stopu", stopAt, stopAt - half, stopAt + half}, c.input) ==
            Attempt::DriverMissed)
            return Attempt::DriverMissed;
        EXPECT_TRUE(live.playUntil([&] { return lapStartUs >= 0; })) << "no lap";
        if (lapStartUs < 0)
            return Attempt::Played;
        const std::int64_t aimUs = aimAtTheCatchWindow(live.runtime().form(), lapStartUs, lapStep);
        if (pressWhileStopped(live, {"Go", aimUs, aimUs - half, aimUs + half}, c.input) ==
            Attempt::DriverMissed)
            return Attempt::DriverMissed;
    } else {
        if (pressWhileStopped(live, {"Stopu", aimAtAFastLap(live, 50'000)}, c.input) ==
            Attempt::DriverMissed)
            return Attempt::DriverMissed;
        // The first choice tick after Stop sets the lap's speed and when it starts.
        EXPECT_TRUE(live.playUntil([&] { return live.running("Timer4"); })) << "no choice";
        const std::int64_t enabledUs = *live.runtime().dueUs(live.runtime().form()("Timer4"));
        const std::int64_t aimUs =
            aimAtTheCatchWindow(live.runtime().form(), enabledUs, live.game.game.lapStep);
        const std::int64_t stopFromUs = enabledUs - 50'000;
        EXPECT_LT(aimUs, stopFromUs + c.stopMs * 1000 - 50'000) << "the stop is too short";
        if (pressWhileStopped(
                live, {"Go", aimUs, stopFromUs, stopFromUs + c.stopMs * 1000, enabledUs - 10'000},
                c.input) == Attempt::DriverMissed)
            return Attempt::DriverMissed;
    }
    EXPECT_TRUE(live.playUntil([&] { return !live.running("Timer5"); })) << "Hero never landed";
    EXPECT_EQ(outcomeOf(live.runtime().form()).earth, scene::colours::Blue)
        << "Go, pressed in the middle of the catch window while the game was stopped " << c.stopMs
        << " ms, missed";
    return Attempt::Played;
}

void playStalledGames(const StallCase& c) {
    ASSERT_TRUE(stallPresser && stallPresser->ok()) << "the presser did not start";
    constexpr int kGames = 2;
    int played = 0, driverMissed = 0;
    while (played < kGames && driverMissed <= 3 && !::testing::Test::HasFailure()) {
        if (playStalledGame(c) == Attempt::Played)
            ++played;
        else
            ++driverMissed;
    }
    EXPECT_LE(driverMissed, 3) << "the test's presser came more than " << kDriverToleranceUs / 1000
                               << " ms off its aim " << driverMissed
                               << " times: a failure of the test's driver, not of the game";
}

std::string stallName(const ::testing::TestParamInfo<StallCase>& info) {
    return std::to_string(info.param.stopMs) + "ms" +
           (info.param.begins == StopBegins::BeforeGoIsEnabled ? "FromBeforeGoIsEnabled" : "") +
           "By" + inputName(info.param.input);
}

class StalledPress : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledPress, APressMadeWhileTheGameIsStoppedCountsFromItsOwnMoment) {
    playStalledGames(GetParam());
}

using In = StallPresser::Input;
INSTANTIATE_TEST_SUITE_P(
    Stops, StalledPress,
    ::testing::Values(StallCase{100, In::LeftButton}, StallCase{250, In::LeftButton},
                      StallCase{250, In::Space}, StallCase{1000, In::LeftButton},
                      StallCase{1000, In::LeftButton, StopBegins::BeforeGoIsEnabled},
                      StallCase{1000, In::Space, StopBegins::BeforeGoIsEnabled},
                      StallCase{1000, In::Enter, StopBegins::BeforeGoIsEnabled}),
    stallName);

// The game's display connection holds back what the server sends for a while around a press
// of Stop, as a remote display does: the wake-ups in that while find nothing to take in yet,
// and must wait for their round trip's answer, behind the press, before catching up a tick.
TEST(SlowDisplay, AWakeUpWaitsForEveryPressTheServerSentBeforeItsAnswer) {
    ASSERT_TRUE(displayRelay) << "runs with VELQUO_TIMELINE_RELAY=1, through a display relay";
    ASSERT_TRUE(stallPresser && stallPresser->ok()) << "the presser did not start";
    for (int attempt = 0; attempt < 4; ++attempt) {
        LiveGame live;
        ASSERT_TRUE(live.ready) << "the window did not show";
        QTest::qWait(300);
        const std::int64_t stopAt = aimAtAFastLap(live, 60'000);
        const std::int64_t zeroUs = monotonicUs() - live.nowUs();
        displayRelay->hold(stopAt - 20'000 + zeroUs, stopAt + 150'000 + zeroUs);
        if (pressWhileStopped(live, {"Stopu", stopAt}, StallPresser::Input::LeftButton) ==
            Attempt::Played)
            return;
    }
    ADD_FAILURE() << "the test's presser came more than " << kDriverToleranceUs / 1000
                  << " ms off its aim 4 times: a failure of the test's driver, not of the game";
}

// The same on a busy machine; it loads every core, so it runs alone.
class StalledPressUnderLoad : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledPressUnderLoad, APressMadeWhileTheGameIsStoppedCountsFromItsOwnMoment) {
    const BusyLoops load;
    playStalledGames(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Stops, StalledPressUnderLoad,
                         ::testing::Values(StallCase{250, In::LeftButton},
                                           StallCase{1000, In::Space,
                                                     StopBegins::BeforeGoIsEnabled}),
                         stallName);

// Every key event of one key that reaches the application, before any filter of the game's.
class KeyLog final : public QObject {
  public:
    struct Seen {
        QEvent::Type type;
        std::uint64_t stampMs;
        bool marked;
        std::int64_t arrivalUs;
    };
    KeyLog(Qt::Key key, const runtime::Clock& clock) : key_(key), clock_(clock) {
        qApp->installEventFilter(this);
    }
    ~KeyLog() override { qApp->removeEventFilter(this); }
    KeyLog(const KeyLog&) = delete;
    KeyLog& operator=(const KeyLog&) = delete;

    std::vector<Seen> seen;
    // The game's time of a stamp, tied as the game ties them: by the promptest event.
    std::int64_t placeUs(std::uint64_t stampMs) const {
        std::int64_t offset = INT64_MAX;
        for (const Seen& s : seen)
            offset = std::min(offset, s.arrivalUs - static_cast<std::int64_t>(s.stampMs) * 1000);
        return static_cast<std::int64_t>(stampMs) * 1000 + offset;
    }

  private:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        const auto* k = static_cast<QKeyEvent*>(event);
        // The same event is filtered once for every widget it is offered to.
        if (k->key() == key_ &&
            (seen.empty() || seen.back().stampMs != k->timestamp() || seen.back().type != type))
            seen.push_back({type, k->timestamp(), k->isAutoRepeat(), clock_.nowUs()});
        return false;
    }
    Qt::Key key_;
    const runtime::Clock& clock_;
};

struct HeldKeyCase {
    Qt::Key key;
    const char* name;  // as xdotool names it
};

void PrintTo(const HeldKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class HeldKey : public ::testing::TestWithParam<HeldKeyCase> {};

// Stop held down past the X server's repeat delay, with the server's own auto-repeat: Space
// clicks once, when the key comes up; Enter once, when it goes down.
TEST_P(HeldKey, ClicksOnceAtTheMomentItsKeyRuleSays) {
    const HeldKeyCase c = GetParam();
    for (int hold = 0; hold < 3; ++hold) {
        SCOPED_TRACE("hold " + std::to_string(hold + 1));
        LiveGame live;
        ASSERT_TRUE(live.ready) << "the window did not show";
        live.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(live.window()));
        const KeyLog log(c.key, live.clock);
        QTest::qWait(200);
        // The server's repeat delay is 660 ms: the key is held well past it.
        live.xdotool({"keydown", c.name, "sleep", "1.2", "keyup", c.name});
        ASSERT_TRUE(live.playUntil([&] {
            return !log.seen.empty() && log.seen.back().type == QEvent::KeyRelease &&
                   !log.seen.back().marked && !live.presses().empty();
        })) <<
            [&] {
                std::string s = "seen:";
                for (const auto& e : log.seen)
                    s += (e.type == QEvent::KeyPress ? " down " : " up ") +
                         std::to_string(e.stampMs) + (e.marked ? " (repeat)" : "");
                return s + "; " + std::to_string(live.presses().size()) + " clicks";
            }();
        QTest::qWait(100);
        const auto& first = log.seen.front();
        const auto& last = log.seen.back();
        ASSERT_EQ(first.type, QEvent::KeyPress);
        ASSERT_GE(last.stampMs - first.stampMs, 1000u) << "the key was not held";
        const std::int64_t pressUs = log.placeUs(first.stampMs);
        const std::int64_t releaseUs = log.placeUs(last.stampMs);
        std::size_t repeats = 0;
        for (const auto& s : log.seen) repeats += s.type == QEvent::KeyPress ? 1 : 0;
        EXPECT_GT(repeats, 1u) << "the server sent no repeats: the hold tests nothing";
        const std::vector<Delivery> presses = live.presses();
        ASSERT_EQ(presses.size(), 1u) << "a held key is one click";
        EXPECT_EQ(presses[0].control, "Stopu");
        const std::int64_t expectedUs = c.key == Qt::Key_Space ? releaseUs : pressUs;
        EXPECT_NEAR(presses[0].atUs, expectedUs, 2'000)
            << "clicked " << (presses[0].atUs - pressUs) / 1000 << " ms after the key went down, "
            << (releaseUs - presses[0].atUs) / 1000 << " ms before it came up";
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldKey,
                         ::testing::Values(HeldKeyCase{Qt::Key_Space, "space"},
                                           HeldKeyCase{Qt::Key_Return, "Return"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Space goes down on Stop, the keyboard goes to another client, Space comes up there, the
// keyboard comes back: the game forgot the held Space with the focus, so the player's next
// Space is one click. (When a key's click falls, HeldKey measures.)
TEST(KeyboardElsewhere, ASpaceReleasedInAnotherClientSwallowsNoPress) {
    LiveGame live;
    ASSERT_TRUE(live.ready) << "the window did not show";
    OtherClient other(*xSession);
    ASSERT_TRUE(other.ok()) << "the other client's window did not show";
    QWidget* window = live.window();
    const QString gameWindow = QString::number(window->winId());
    live.xdotool({"windowfocus", "--sync", gameWindow});
    ASSERT_TRUE(live.playUntil([&] { return window->isActiveWindow(); }))
        << "the game's window never got the keyboard";
    const auto* stop = window->findChild<QPushButton*>("Stopu");
    live.xdotool({"keydown", "space"});
    ASSERT_TRUE(live.playUntil([&] { return stop->isDown(); }))
        << "Stop was never drawn pressed by the held Space";
    live.xdotool({"windowfocus", "--sync", QString::number(other.window())});
    ASSERT_TRUE(live.playUntil([&] { return !window->isActiveWindow(); }))
        << "the game's window never lost the keyboard";
    EXPECT_FALSE(stop->isDown()) << "Stop still drawn pressed with the keyboard elsewhere";
    live.xdotool({"keyup", "space"});
    ASSERT_TRUE(live.playUntil([&] { return other.sawKeyRelease(); }))
        << "Space's release never reached the other client";
    live.xdotool({"windowfocus", "--sync", gameWindow});
    ASSERT_TRUE(live.playUntil([&] { return window->isActiveWindow(); }))
        << "the keyboard never came back to the game";
    EXPECT_TRUE(live.presses().empty()) << "the release in the other client clicked";

    const KeyLog log(Qt::Key_Space, live.clock);
    live.xdotool({"key", "space"});
    ASSERT_TRUE(live.playUntil([&] {
        return !log.seen.empty() && log.seen.back().type == QEvent::KeyRelease;
    })) << "the game never saw the next Space come up";
    const std::vector<Delivery> presses = live.presses();
    ASSERT_EQ(presses.size(), 1u) << "the next Space is one click, not swallowed as held";
    EXPECT_EQ(presses[0].control, "Stopu");
}

}  // namespace
}  // namespace velquo::testing
