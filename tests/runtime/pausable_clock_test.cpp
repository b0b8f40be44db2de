#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/pausable_clock.h"
#include "runtime/runtime.h"
#include "tests/support/delivery_printer.h"

namespace velquo::runtime {
namespace {

using scene::Control;
using scene::Kind;

// One timer ticking every 30 ms and one button, on a time line the test pauses.
struct Hidden {
    // The order matters: line keeps reading source, and rt keeps reading line, so each must be
    // built before its user and destroyed after it.
    ManualClock source;
    PausableClock line{source};
    Runtime rt{line, [] {
                   Control lap = Control::ofKind(Kind::Timer, "Lap");
                   lap.interval = 30;
                   lap.startsEnabled = true;
                   std::vector<Control> controls{lap, Control::ofKind(Kind::CommandButton, "Go")};
                   return std::make_unique<scene::Form>(std::move(controls));
               }};
    std::vector<std::int64_t> ticks, presses;

    Hidden() {
        rt.bind({{"Lap", Event::Timer, [this] { ticks.push_back(rt.nowMs()); }},
                 {"Go", Event::Click, [this] { presses.push_back(rt.nowMs()); }}});
        rt.show();
    }
};

TEST(PausableClock, NoTickComesDueWhilePausedAndEveryTimerKeepsItsPhase) {
    Hidden h;
    h.source.set(50);
    EXPECT_EQ(h.rt.catchUp(), 1);
    h.line.pause();
    h.line.pause();  // hidden twice over is still one pause
    h.source.set(2050);
    EXPECT_EQ(h.rt.catchUp(), 0) << "a lap is never played out unseen";
    EXPECT_EQ(h.line.nowUs(), 50'000);
    h.line.resume();
    // The line stood at 50 when the source read 2050, so 2000 ms are removed: 2059 is line time
    // 59, one short of the tick due at 60.
    h.source.set(2059);
    EXPECT_EQ(h.rt.catchUp(), 0);
    h.line.resume();  // shown twice over changes nothing
    h.source.set(2060);
    EXPECT_EQ(h.rt.catchUp(), 1);
    EXPECT_EQ(h.ticks, (std::vector<std::int64_t>{30, 60}));
    EXPECT_EQ(h.rt.gapsSkipped(), 0u) << "a pause is no gap";
}

TEST(PausableClock, EveryHiddenStretchIsTakenOffNotOnlyTheLast) {
    Hidden h;
    struct Stretch {
        std::int64_t hideMs, showMs;
    };
    // Seen 100 ms, hidden 1000; seen 100, hidden 300; seen 100, hidden 20; seen 100: the game
    // is in sight 400 ms in all, its tab away three times.
    std::int64_t hiddenMs = 0;
    for (const Stretch s : {Stretch{100, 1100}, Stretch{1200, 1500}, Stretch{1600, 1620}}) {
        h.source.set(s.hideMs);
        h.rt.catchUp();
        h.line.pause();
        h.source.set(s.showMs);
        h.line.resume();
        hiddenMs += s.showMs - s.hideMs;
        EXPECT_EQ(h.line.nowUs(), (s.showMs - hiddenMs) * 1000)
            << "shown again at " << s.showMs << " ms: every hidden stretch so far is taken "
            << "off the game's time, not only the last";
    }
    h.source.set(1720);
    h.rt.catchUp();
    EXPECT_EQ(h.ticks.size(), 13u) << "one tick every 30 ms of the 400 ms in sight";
}

TEST(PausableClock, InputEventsArePlacedByTheirStamps) {
    Hidden h;
    h.source.set(100);
    h.line.pause();
    h.source.set(1100);
    h.line.resume();  // 1000 ms removed from 100 on
    h.source.set(1200);
    struct Case {
        std::int64_t stampMs, lineMs;
    };
    for (const Case c : {Case{40, 40}, Case{100, 100}, Case{600, 100}, Case{1100, 100},
                         Case{1150, 150}, Case{1200, 200}}) {
        EXPECT_EQ(h.line.lineUs(c.stampMs * 1000), c.lineMs * 1000) << "stamped " << c.stampMs;
    }
    h.line.pause();
    h.source.set(1500);
    EXPECT_EQ(h.line.lineUs(1150'000), 150'000) << "an event before a pause keeps its moment";
    EXPECT_EQ(h.line.lineUs(1300'000), 200'000) << "one stamped while paused, at the pause";
    h.line.resume();
    // A Go stamped just before the second pause, taken in after it: at its own moment.
    h.source.set(1510);
    // The line now reads 210, where a seventh tick is due, but click delivers only the ticks due
    // by the press at 190, so the list ends at 180.
    EXPECT_EQ(h.rt.click("Go", h.line.lineUs(1190'000)), Delivery::Delivered);
    EXPECT_EQ(h.presses, (std::vector<std::int64_t>{190}));
    EXPECT_EQ(h.ticks, (std::vector<std::int64_t>{30, 60, 90, 120, 150, 180}));
}

}  // namespace
}  // namespace velquo::runtime
