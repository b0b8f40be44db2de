/*
 * Tests the event loop of Runtime on a small form with a hand-set clock, so every due moment is
 * exact. Loop binds a logging handler to each control and lets a test hang extra work on it; tests
 * then move the clock and have ticks delivered singly, by catchUp or ahead of a click. The log
 * shows the order and the time each handler saw, which is the tick's due time or the press's
 * moment even when the clock is further on. Other tests cover skipped gaps, unloading and showing
 * inside a handler, and the fatal checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/runtime.h"
#include "tests/support/delivery_printer.h"
#include "tests/support/step_time.h"

namespace velquo::runtime {
namespace {

using scene::Control;
using scene::Kind;

// A small form of its own: three timers and two buttons, so the loop's rules are tested
// apart from the game.
std::unique_ptr<scene::Form> smallForm() {
    std::vector<Control> controls;
    auto timer = [&](const char* name, int interval, bool enabled) {
        Control c = Control::ofKind(Kind::Timer, name);
        c.interval = interval;
        c.startsEnabled = enabled;
        controls.push_back(c);
    };
    // Fast must be stored before Late: the tests count on it running first when both are due, as
    // at 30 ms.
    timer("Fast", 10, true);
    timer("Slow", 25, false);
    timer("Late", 30, true);
    Control ok = Control::ofKind(Kind::CommandButton, "Ok");
    controls.push_back(ok);
    Control off = Control::ofKind(Kind::CommandButton, "Off");
    off.enabled = false;
    controls.push_back(off);
    return std::make_unique<scene::Form>(std::move(controls));
}

// The small form under a hand-set clock, with a log of every handler run. The handlers keep this
// and the addresses of the hooks, so a Loop must stay where it was built. clock is declared before
// rt because rt reads it throughout its life.
struct Loop {
    ManualClock clock;
    Runtime rt{clock, smallForm};
    std::vector<std::pair<std::string, std::int64_t>> ticks;
    std::function<void()> onFast, onSlow, onLate, onOk;

    Loop() {
        // The hook is taken by address and looked up at each run, so a test can set or clear it
        // after bind. The entry is logged first, so a run is recorded even when the hook unloads
        // the form or throws.
        auto logged = [this](const char* name, std::function<void()>* extra) {
            return [this, name, extra] {
                ticks.emplace_back(name, rt.nowMs());
                if (*extra)
                    (*extra)();
            };
        };
        rt.bind({{"Fast", Event::Timer, logged("Fast", &onFast)},
                 {"Slow", Event::Timer, logged("Slow", &onSlow)},
                 {"Late", Event::Timer, logged("Late", &onLate)},
                 {"Ok", Event::Click, logged("Ok", &onOk)},
                 {"Off", Event::Click, logged("Off", &onOk)}});
        rt.show();
    }

    // Moves to each due moment in turn, delivering one tick at a time, as a loop that is
    // never late does.
    void runUntil(std::int64_t t) {
        testing::stepTo(rt, clock, t, [this] { ASSERT_TRUE(rt.deliverNextTick()); });
    }

    std::vector<std::int64_t> times(const std::string& name) const {
        std::vector<std::int64_t> v;
        for (const auto& [n, t] : ticks) {
            if (n == name)
                v.push_back(t);
        }
        return v;
    }
};

TEST(Timers, FirstTickComesOneIntervalAfterLoadThenEveryInterval) {
    Loop l;
    l.runUntil(60);
    EXPECT_EQ(l.times("Fast"), (std::vector<std::int64_t>{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(l.times("Late"), (std::vector<std::int64_t>{30, 60}));
    EXPECT_TRUE(l.times("Slow").empty());
}

TEST(Timers, EnablingARunningTimerDoesNotRestartIt) {
    Loop l;
    // Late is enabled again at each Fast tick; if that restarted its 30 ms wait, the 10 ms ticks
    // would keep pushing it back and Late would never run.
    l.onFast = [&] { l.rt.setEnabled("Late", true); };
    l.runUntil(90);
    EXPECT_EQ(l.times("Late"), (std::vector<std::int64_t>{30, 60, 90}));
}

TEST(Timers, DisablingDropsATickAlreadyDue) {
    Loop l;
    // Fast and Late are both due at 30; Fast runs first and stops Late.
    l.onFast = [&] {
        if (l.rt.nowMs() == 30)
            l.rt.setEnabled("Late", false);
    };
    l.runUntil(100);
    EXPECT_TRUE(l.times("Late").empty());
}

TEST(Timers, AHandlerMayStopItsOwnTimer) {
    Loop l;
    l.onLate = [&] { l.rt.setEnabled("Late", false); };
    l.runUntil(200);
    EXPECT_EQ(l.times("Late"), std::vector<std::int64_t>{30});
}

TEST(Timers, IntervalSetWhileStoppedIsUsedAtTheNextEnable) {
    Loop l;
    l.rt.form()("Slow").interval = 40;
    l.runUntil(5);
    EXPECT_TRUE(l.times("Slow").empty()) << "recording an interval does not start the timer";
    // Enabled at 5 ms with the interval of 40 recorded earlier, Slow ticks at 45, 85 and 125; its
    // first interval of 25 would have given 30.
    l.rt.setEnabled("Slow", true);
    l.runUntil(130);
    EXPECT_EQ(l.times("Slow"), (std::vector<std::int64_t>{45, 85, 125}));
}

TEST(CatchUp, EveryLateTickComesOneAtATimeInDueOrderAtItsDueTime) {
    Loop l;
    l.clock.set(65);  // the loop was busy: Fast is 6 ticks late, Late 2
    EXPECT_EQ(l.rt.catchUp(), 8);
    // Fast and Late both due at 30 and at 60: Fast, stored first, goes first.
    EXPECT_EQ(l.ticks, (std::vector<std::pair<std::string, std::int64_t>>{{"Fast", 10},
                                                                          {"Fast", 20},
                                                                          {"Fast", 30},
                                                                          {"Late", 30},
                                                                          {"Fast", 40},
                                                                          {"Fast", 50},
                                                                          {"Fast", 60},
                                                                          {"Late", 60}}));
    // Counted from the last due time, 60 + 10, and not from the clock at 65.
    EXPECT_EQ(*l.rt.nextDueUs(), 70'000) << "the pace keeps its phase";
    EXPECT_EQ(l.rt.gapsSkipped(), 0u);
}

TEST(CatchUp, ALateTickRunsAtItsDueTimeAndKeepsThePace) {
    Loop l;
    l.clock.setUs(17'250);  // delivered 7.25 ms late
    ASSERT_TRUE(l.rt.deliverNextTick());
    EXPECT_EQ(l.times("Fast"), std::vector<std::int64_t>{10});
    EXPECT_EQ(*l.rt.nextDueUs(), 20'000);
    EXPECT_FALSE(l.rt.deliverNextTick()) << "nothing else is due yet";
    EXPECT_EQ(l.rt.nowUs(), 17'250) << "between handlers the runtime's time is the clock's";
}

TEST(CatchUp, ATimerEnabledInALateHandlerIsDueOneIntervalAfterThatHandlersMoment) {
    Loop l;
    // The handler sees time 10 while the clock reads 47, so Slow's first tick is due at 10 + 25 =
    // 35, already late and delivered in the same catchUp; the next, at 60, is still ahead.
    l.onFast = [&] {
        if (l.rt.nowMs() == 10)
            l.rt.setEnabled("Slow", true);
    };
    l.clock.set(47);
    l.rt.catchUp();
    EXPECT_EQ(l.times("Slow"), std::vector<std::int64_t>{35}) << "not 47 + 25";
    EXPECT_EQ(*l.rt.dueUs(l.rt.form()("Slow")), 60'000);
}

TEST(CatchUp, AGapNoPlayerCanCauseIsSkippedWithEveryTimerKeepingItsPhase) {
    struct Case {
        std::int64_t clockUs;
        int delivered;
        std::uint64_t gaps;
    };
    const std::int64_t bound = Runtime::kCatchUpBoundUs;
    // Fast is due at 10 ms: just within the bound every tick of Fast (every 10 ms) and Late
    // (every 30 ms) up to then is caught up; past it the time line resumes from now.
    const auto upTo = [](std::int64_t us, int everyMs) {
        // Integer division counts the ticks from the first interval on: with a bound of 5 s the
        // clock is at 5'010'000 us, where Fast gives 501 ticks and Late 167, 668 in all.
        return static_cast<int>(us / 1000 / everyMs);
    };
    for (const Case& c :
         {Case{10'000 + bound, upTo(10'000 + bound, 10) + upTo(10'000 + bound, 30), 0},
          Case{10'001 + bound, 1, 1}, Case{3'600'000'000, 1, 1}}) {
        SCOPED_TRACE(c.clockUs);
        Loop l;
        l.clock.setUs(c.clockUs);
        EXPECT_EQ(l.rt.catchUp(), c.delivered);
        EXPECT_EQ(l.rt.gapsSkipped(), c.gaps);
        if (c.gaps == 0)
            continue;
        // The gap runs from Fast's due time of 10 ms to now. The whole schedule shifts by it, so
        // the one overdue Fast tick runs now and the ticks in between are not replayed.
        EXPECT_EQ(l.rt.skippedUs(), c.clockUs - 10'000);
        ASSERT_FALSE(l.ticks.empty());
        EXPECT_EQ(l.ticks.back(), (std::pair<std::string, std::int64_t>{"Fast", c.clockUs / 1000}));
        // Late was due 20 ms after Fast and still is.
        EXPECT_EQ(*l.rt.dueUs(l.rt.form()("Late")), c.clockUs + 20'000);
        EXPECT_EQ(*l.rt.nextDueUs(), c.clockUs + 10'000);
    }
}

TEST(CatchUp, TheHostMayFallBehindFiveSecondsAndNoMore) {
    // Written out rather than read from the runtime, so that moving the bound fails here.
    for (const auto& [behindMs, skipped] : {std::pair{4'900, false}, std::pair{5'100, true}}) {
        SCOPED_TRACE(std::to_string(behindMs) + " ms behind");
        Loop l;
        l.clock.set(10 + behindMs);  // Fast was due at 10 ms
        l.rt.catchUp();
        EXPECT_EQ(l.rt.gapsSkipped(), skipped ? 1u : 0u)
            << "the skip bound is not 5 s: " << behindMs << " ms behind was "
            << (skipped ? "caught up tick by tick" : "skipped");
        // 4'900 ms behind is a clock of 4'910, so Fast runs 1 + 490 = 491 times.
        EXPECT_EQ(l.times("Fast").size(),
                  skipped ? 1u : static_cast<std::size_t>(1 + behindMs / 10));
    }
}

TEST(Observer, SeesEveryDeliveryWithItsBindingTimeAndLoad) {
    Loop l;
    std::vector<std::tuple<std::string, Event, std::int64_t, std::uint64_t>> seen;
    l.rt.observe([&](const Delivered& d) {
        seen.emplace_back(d.binding.control, d.binding.event, d.atUs, d.load);
    });
    l.onOk = [&] {
        l.rt.unload();
        l.rt.show();
    };
    l.clock.setUs(31'500);
    // The ticks at 10 and 20 come before the press at 25. Its handler unloads the form, so the old
    // Late tick due at 30 never comes, and the new Fast is due at 25 + 10 = 35, although the clock
    // already reads 31.5.
    ASSERT_EQ(l.rt.click("Ok", 25'000), Delivery::Delivered);
    // A dropped click reaches no handler, so the observer gets no entry for it.
    EXPECT_EQ(l.rt.click("Off"), Delivery::Dropped);
    l.clock.setUs(35'000);
    l.rt.catchUp();
    using T = std::tuple<std::string, Event, std::int64_t, std::uint64_t>;
    EXPECT_EQ(seen, (std::vector<T>{{"Fast", Event::Timer, 10'000, 1},
                                    {"Fast", Event::Timer, 20'000, 1},
                                    {"Ok", Event::Click, 25'000, 1},
                                    {"Fast", Event::Timer, 35'000, 2}}))
        << "the fresh load counts its timers from the press";
}

TEST(Clicks, OnlyVisibleEnabledButtonsTakeThem) {
    Loop l;
    EXPECT_EQ(l.rt.click("Ok"), Delivery::Delivered);
    EXPECT_EQ(l.rt.click("Off"), Delivery::Dropped);
    l.rt.form()("Ok").visible = false;
    EXPECT_EQ(l.rt.click("Ok"), Delivery::Dropped);
    EXPECT_EQ(l.times("Ok").size(), 1u);
}

TEST(Clicks, APressComesAfterEveryTickDueByItsMomentAndIsJudgedThen) {
    struct Case {
        std::optional<std::int64_t> pressUs;
        std::int64_t runsAtMs;  // -1: dropped
        std::size_t ticksBefore;
    };
    // Fast's tick at 20 ms hides Ok; the loop only gets to the press at 45 ms.
    for (const Case& c : {Case{15'000, 15, 1}, Case{20'000, -1, 2}, Case{25'000, -1, 2},
                          Case{std::nullopt, -1, 5}}) {
        SCOPED_TRACE(c.runsAtMs);
        Loop l;
        // Ok is hidden from 20 ms on, so a press at 20 loses to the tick of the same moment. An
        // unstamped press is judged at 45 and finds Ok hidden too, after five ticks: Fast at 10,
        // 20, 30 and 40 and Late at 30.
        l.onFast = [&] { l.rt.form()("Ok").visible = l.rt.nowMs() < 20; };
        l.clock.set(45);
        const Delivery d = l.rt.click("Ok", c.pressUs);
        EXPECT_EQ(d, c.runsAtMs < 0 ? Delivery::Dropped : Delivery::Delivered);
        // A dropped press leaves no Ok in the log, so the search stops at end() and the distance
        // equals the tick count.
        const auto ok =
            std::ranges::find(l.ticks, std::string("Ok"), &decltype(l.ticks)::value_type::first);
        EXPECT_EQ(ok - l.ticks.begin(),
                  static_cast<std::ptrdiff_t>(c.runsAtMs < 0 ? l.ticks.size() : c.ticksBefore));
        if (c.runsAtMs >= 0) {
            EXPECT_EQ(ok->second, c.runsAtMs);
        }
        // click delivers ticks only up to the press's moment, so later ones are still owed: after
        // a press at 15, Fast's at 20, 30 and 40.
        l.rt.catchUp();
        EXPECT_EQ(l.times("Fast"), (std::vector<std::int64_t>{10, 20, 30, 40}))
            << "every tick still comes";
    }
}

TEST(Clicks, APressStampedInTheFutureOrBeforeTheLastEventIsClampedToNowOrToThatEvent) {
    struct Case {
        std::int64_t pressUs;
        std::int64_t runsAtUs;
    };
    // The last tick delivered was Fast's at 30 ms; the clock reads 33 ms.
    for (const Case& c :
         {Case{31'000, 31'000}, Case{90'000, 33'000}, Case{INT64_MAX, 33'000}, Case{12'000, 30'000},
          Case{-5'000'000, 30'000}, Case{INT64_MIN, 30'000}}) {
        SCOPED_TRACE(c.pressUs);
        Loop l;
        l.runUntil(33);
        std::int64_t ranAt = -1;
        l.onOk = [&] { ranAt = l.rt.nowUs(); };
        ASSERT_EQ(l.rt.click("Ok", c.pressUs), Delivery::Delivered);
        EXPECT_EQ(ranAt, c.runsAtUs);
    }
}

TEST(Lifecycle, UnloadAndShowFromInsideAHandler) {
    Loop l;
    bool handlerRanOn = false;
    l.onOk = [&] {
        scene::Control& self = l.rt.form()("Ok");
        l.rt.unload();
        EXPECT_FALSE(l.rt.loaded());
        EXPECT_FALSE(l.rt.finished()) << "the handler is still running";
        self.caption = "still mine until I return";  // the old form outlives the handler
        l.rt.show();
        handlerRanOn = true;
    };
    l.runUntil(25);
    const std::uint64_t load = l.rt.loadCount();
    ASSERT_EQ(l.rt.click("Ok"), Delivery::Delivered);
    EXPECT_TRUE(handlerRanOn);
    EXPECT_EQ(l.rt.loadCount(), load + 1);
    EXPECT_EQ(l.rt.form()("Ok").caption, "");
    // The fresh load starts its timers from this moment: Fast at 35, Late at 55.
    l.ticks.clear();
    l.runUntil(60);
    ASSERT_FALSE(l.times("Fast").empty());
    EXPECT_EQ(l.times("Fast").front(), 35);
    EXPECT_EQ(l.times("Late"), std::vector<std::int64_t>{55});
    EXPECT_TRUE(l.times("Slow").empty());
}

TEST(Lifecycle, AThrowingHandlerLeavesTheRuntimeBetweenHandlers) {
    Loop l;
    l.onOk = [&] {
        // Unloading before the throw tests two things at once: the form must be gone, and the
        // runtime must stop counting a handler as running, or finished() would stay false.
        l.rt.unload();
        throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(l.rt.click("Ok"), std::runtime_error);
    EXPECT_TRUE(l.rt.finished()) << "no handler runs any more and no form is loaded";
    l.rt.show();
    // With the hook empty the next click only logs; the handler tests the hook before calling it.
    l.onOk = nullptr;
    EXPECT_EQ(l.rt.click("Ok"), Delivery::Delivered);
    EXPECT_FALSE(l.rt.finished());
}

TEST(LifecycleDeathTest, ANameOrTimerTheFormDoesNotHoldStopsTheProgramWithTheName) {
    Loop l;
    // Death checks run their statement in a child process, so this Loop is untouched and serves
    // them all.
    EXPECT_DEATH(l.rt.click("Nobody"), "no control named Nobody");
    EXPECT_DEATH(l.rt.setEnabled("Nobody", true), "no control named Nobody");
    EXPECT_DEATH(l.rt.setEnabled(l.rt.form()("Ok"), true), "Ok is not a timer of the loaded form");
    // This form has a Fast timer too, yet the runtime refuses it: a timer is told by which object
    // it is, not by its name.
    const std::unique_ptr<scene::Form> other = smallForm();
    EXPECT_DEATH(l.rt.running((*other)("Fast")), "Fast is not a timer of the loaded form");
}

TEST(TimersDeathTest, ARunningTimerSetToIntervalZeroStopsTheProgramWithItsName) {
    Loop l;
    l.onFast = [&] { l.rt.form()("Fast").interval = 0; };
    // The first tick sets it; the next would be due at that same moment for ever.
    EXPECT_DEATH(l.runUntil(100), "Fast runs with an Interval of 0");
    Loop stopped;
    stopped.rt.form()("Slow").interval = 0;
    stopped.runUntil(100);
    EXPECT_TRUE(stopped.times("Slow").empty()) << "a stopped timer may hold Interval 0";
}

TEST(Lifecycle, UnloadStopsEveryTimerAndEndsTheProgram) {
    Loop l;
    l.rt.setEnabled("Slow", true);
    // Fast's tick at 10 unloads the form, so neither Late nor the newly enabled Slow may run after
    // it.
    l.onFast = [&] { l.rt.unload(); };
    l.runUntil(100);
    EXPECT_EQ(l.ticks.size(), 1u);
    EXPECT_TRUE(l.rt.finished());
    EXPECT_FALSE(l.rt.nextDueUs());
    EXPECT_FALSE(l.rt.deliverNextTick());
    // With no form loaded a click is dropped, unlike an unknown name on a loaded form, which ends
    // the program.
    EXPECT_EQ(l.rt.click("Ok"), Delivery::Dropped);
}

}  // namespace
}  // namespace velquo::runtime
