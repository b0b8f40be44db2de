#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/runtime.h"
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
        c.enabled = enabled;
        controls.push_back(c);
    };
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

struct Loop {
    ManualClock clock;
    Runtime rt{clock, smallForm};
    std::vector<std::pair<std::string, std::int64_t>> ticks;
    std::function<void()> onFast, onSlow, onLate, onOk;

    Loop() {
        auto logged = [this](const char* name, std::function<void()>* extra) {
            return [this, name, extra] {
                ticks.emplace_back(name, clock.nowMs());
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

    // Moves to each due moment in turn, delivering one tick at a time.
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
    l.onFast = [&] { l.rt.setEnabled("Late", true); };
    l.runUntil(90);
    EXPECT_EQ(l.times("Late"), (std::vector<std::int64_t>{30, 60, 90}));
}

TEST(Timers, DisablingDropsATickAlreadyDue) {
    Loop l;
    // Fast and Late are both due at 30; Fast runs first and stops Late.
    l.onFast = [&] {
        if (l.clock.nowMs() == 30)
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
    l.rt.setEnabled("Slow", true);
    l.runUntil(130);
    EXPECT_EQ(l.times("Slow"), (std::vector<std::int64_t>{45, 85, 125}));
}

TEST(Timers, TicksDueTogetherComeOneAtATimeInOrderOfDueTime) {
    Loop l;
    l.clock.set(65);  // the loop was busy: Fast is 6 ticks late, Late 2
    std::vector<std::string> order;
    while (l.rt.deliverNextTick()) order.push_back(l.ticks.back().first);
    // Fast was a whole interval behind, so its missed ticks merged into one.
    EXPECT_EQ(order, (std::vector<std::string>{"Fast", "Late"}));
    EXPECT_EQ(l.rt.ticksMerged(), 5u + 1u);
    EXPECT_EQ(*l.rt.nextDueMs(), 70) << "the pace keeps its phase after merging";
}

TEST(Timers, ALateTickKeepsThePace) {
    Loop l;
    l.clock.set(17);  // delivered 7 ms late, less than an interval
    ASSERT_TRUE(l.rt.deliverNextTick());
    EXPECT_EQ(*l.rt.nextDueMs(), 20);
    EXPECT_EQ(l.rt.ticksMerged(), 0u);
    EXPECT_FALSE(l.rt.deliverNextTick()) << "nothing else is due yet";
}

TEST(Clicks, OnlyVisibleEnabledButtonsTakeThem) {
    Loop l;
    EXPECT_EQ(l.rt.click("Ok"), Delivery::Delivered);
    EXPECT_EQ(l.rt.click("Off"), Delivery::Dropped);
    l.rt.form()("Ok").visible = false;
    EXPECT_EQ(l.rt.click("Ok"), Delivery::Dropped);
    EXPECT_EQ(l.rt.click("Nobody"), Delivery::Dropped);
    EXPECT_EQ(l.times("Ok").size(), 1u);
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
    EXPECT_EQ(l.times("Fast").front(), 35);
    EXPECT_EQ(l.times("Late"), std::vector<std::int64_t>{55});
    EXPECT_TRUE(l.times("Slow").empty());
}

TEST(Lifecycle, UnloadStopsEveryTimerAndEndsTheProgram) {
    Loop l;
    l.rt.setEnabled("Slow", true);
    l.onFast = [&] { l.rt.unload(); };
    l.runUntil(100);
    EXPECT_EQ(l.ticks.size(), 1u);
    EXPECT_TRUE(l.rt.finished());
    EXPECT_FALSE(l.rt.nextDueMs());
    EXPECT_FALSE(l.rt.deliverNextTick());
    EXPECT_EQ(l.rt.click("Ok"), Delivery::Dropped);
}

}  // namespace
}  // namespace velquo::runtime
