/*
 * Plays games on a manual clock and checks the lap, the blinking Go button and the jump against
 * exact times in milliseconds. Each test stops the meter at a chosen segment, which decides the
 * lap's speed and the length of the jump, then lets the lap start. Times count from the start of
 * the lap or from the click on Go, so the earlier phases do not affect them. What must be seen
 * after every event is collected through Play's afterEvent hook.
 */
#include <gtest/gtest.h>

#include "tests/game/play.h"
#include "tests/support/colour_printer.h"

namespace velquo::testing {
namespace {

using namespace scene::colours;

// The segments lit after each lap tick (-1: none lit).
std::vector<int> recordLap(Play& p) {
    std::vector<int> lit;
    p.afterEvent = [&] {
        // The hook runs after every tick and click, so only an event whose last log entry is
        // Timer2 adds to the record.
        if (p.log.empty() || p.log.back().control != "Timer2")
            return;
        int seen = -1;
        int count = 0;
        for (int i = 0; i < 40; ++i) {
            if (p("Waku", i).backColor == Yellow) {
                seen = i;
                ++count;
            }
        }
        // -2 marks two or more lit segments; no expected list holds it, so a segment left lit
        // fails the comparison.
        lit.push_back(count > 1 ? -2 : seen);
    };
    // Timer2 is also idle before the lap begins, so the wait asks for at least one past tick as
    // well. An unloaded form ends it before the timer is asked about.
    p.advanceUntil("the lap to end", [&] {
        return !p.runtime.loaded() || (!p.running("Timer2") && !p.deliveries("Timer2").empty());
    });
    // The hook refers to the local list, so it must go before the function returns.
    p.afterEvent = nullptr;
    return lit;
}

std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

TEST(Lap, FirstLapLightsEverySegmentButTheLast) {
    Play p;
    p.stopMeterAt(4);
    std::vector<int> lit = recordLap(p);
    std::vector<int> expected = range(0, 38);
    expected.push_back(-1);  // the tick that lights segment 39 ends the lap at once
    EXPECT_EQ(lit, expected);
    EXPECT_EQ(p.game.lapStep, 40);
    EXPECT_TRUE(p("CO21").visible);
    EXPECT_FALSE(p.running("Timer2"));
    EXPECT_TRUE(p.running("Timer11")) << "Go keeps blinking until it is clicked";
}

TEST(Lap, LapAfterAgainStartsAtSegmentOne) {
    Play p;
    p.stopMeterAt(4);
    p.runChoice();
    p.click("Go");
    // At meter 4 the jump takes 380 ms, so by now it has landed and missed, and St shows.
    p.advance(1000);
    ASSERT_TRUE(p("St").visible);
    p.click("St");
    EXPECT_EQ(p.game.lapStep, 1);

    p.stopMeterAt(8);
    const std::int64_t lapStart = p.runChoice();
    std::vector<int> lit = recordLap(p);
    // Segment 0 is skipped because lapStep starts at 1, so this lap has 39 ticks instead of 40: 38
    // lit segments and the final -1.
    std::vector<int> expected = range(1, 38);
    expected.push_back(-1);
    EXPECT_EQ(lit, expected);
    EXPECT_EQ(p.game.lapStep, 40);
    EXPECT_EQ(p.lastDelivery("Timer2", lapStart), 39 * 90) << "39 ticks of 90 ms";
}

TEST(Lap, CO21GivesWayToTheTrackDuringTheLap) {
    Play p;
    p.stopMeterAt(10);
    const std::int64_t lapStart = p.runChoice();
    EXPECT_TRUE(p("CO21").visible);
    // At meter 10 the lap ticks every 130 ms, so exactly one tick has run and segment 0 is the lit
    // one.
    p.runUntil(lapStart + 130);
    EXPECT_FALSE(p("CO21").visible);
    EXPECT_COLOUR_EQ(p("Waku", 39).backColor, Orange);
    EXPECT_COLOUR_EQ(p("Waku", 0).backColor, Yellow);
}

TEST(Go, BlinksFromTheLapUntilItsClick) {
    Play p;
    EXPECT_EQ(p.click("Go"), runtime::Delivery::Dropped) << "disabled until the lap";
    p.stopMeterAt(5);
    const std::int64_t lapStart = p.runChoice();
    p.runUntil(lapStart + 150);
    EXPECT_COLOUR_EQ(p("Go").backColor, LightCyan);
    p.runUntil(lapStart + 300);
    EXPECT_COLOUR_EQ(p("Go").backColor, Cyan);
    // Go changes colour every 150 ms. runUntil also delivers a tick due at its end time, so Go has
    // just turned LightCyan when it is clicked.
    p.runUntil(lapStart + 450);
    EXPECT_EQ(p.click("Go"), runtime::Delivery::Delivered);
    EXPECT_FALSE(p.running("Timer11"));
    EXPECT_TRUE(p.running("Timer5"));
    p.advance(2000);
    EXPECT_COLOUR_EQ(p("Go").backColor, LightCyan) << "keeps the colour it had when clicked";
    EXPECT_TRUE(p("Go").enabled);
}

struct TakeOff {
    int meter;
    int landingTick;
    float heroLeft, heroTop;
};

void PrintTo(const TakeOff& t, std::ostream* os) {
    *os << "meter " << t.meter;
}

class Jump : public ::testing::TestWithParam<TakeOff> {};

TEST_P(Jump, LandsOnItsTickAndPlace) {
    const TakeOff& t = GetParam();
    Play p;
    p.stopMeterAt(t.meter);
    p.runChoice();
    p.click("Go");
    const std::int64_t go = p.now();
    int ticks = 0;
    p.afterEvent = [&] {
        if (p.log.back().control == "Timer5")
            ++ticks;
    };
    p.advanceWhileRunning("Timer5");
    EXPECT_EQ(ticks, t.landingTick);
    EXPECT_EQ(p.lastDelivery("Timer5", go), 10 * t.landingTick);
    EXPECT_EQ(p("Hero").left, t.heroLeft);
    EXPECT_EQ(p("Hero").top, t.heroTop);
    EXPECT_FALSE(p.running("Timer2")) << "the landing stops the lap";

    // Another click after the landing runs one more landing test, which misses again.
    p.click("Go");
    p.advance(50);
    EXPECT_EQ(ticks, t.landingTick + 1);
    EXPECT_EQ(p("Hero").left, t.heroLeft);
    EXPECT_TRUE(p("Kome", 3).visible);
}

INSTANTIATE_TEST_SUITE_P(ThreeTakeOffPoints, Jump,
                         ::testing::Values(TakeOff{4, 38, 5380, 4765}, TakeOff{2, 49, 5360, 4745},
                                           TakeOff{0, 67, 5390, 4745}),
                         [](const auto& info) {
                             return "meter" + std::to_string(info.param.meter);
                         });

// Sweeps the moment of the click on Go across the whole lap: the CO2 is caught exactly when
// the landing falls inside the span in which segment 23 is lit.
struct Window {
    int meter;
    bool later;  // a game after "もう一回"
    int interval;
    // When segment 23 lights and goes dark, counted from the start of the lap. In a first game
    // tick 24 lights it, 24 * 50 = 1200; a later lap starts at segment one, so tick 23 does, 23 *
    // 50 = 1150.
    int litFrom, litTo;
    int flight;
};

void PrintTo(const Window& w, std::ostream* os) {
    *os << "meter " << w.meter << (w.later ? ", a later game" : ", the first game");
}

class CatchWindow : public ::testing::TestWithParam<Window> {};

TEST_P(CatchWindow, CatchesOnlyWhileSegment23IsLit) {
    const Window& w = GetParam();
    std::vector<int> caughtLandings;
    // The clicks reach three lap ticks past either side of the span. For meter 4 in a first game
    // they go from 1200 - 380 - 150 = 670 to 1250 - 380 + 150 = 1020.
    for (int click = w.litFrom - w.flight - 3 * w.interval;
         click <= w.litTo - w.flight + 3 * w.interval; click += 10) {
        Play p;
        if (w.later) {
            p.stopMeterAt(4);
            p.runChoice();
            p.click("Go");
            p.advance(1000);
            p.click("St");
        }
        p.stopMeterAt(w.meter);
        const std::int64_t lapStart = p.runChoice();
        EXPECT_EQ(p("Timer2").interval, w.interval);
        if (click < 0)
            continue;
        p.runUntil(lapStart + click);
        p.click("Go");
        p.advance(w.flight + 10);
        ASSERT_FALSE(p.running("Timer5"));
        const bool caught = p("Erath").fillColor == Blue;
        EXPECT_NE(caught, p("Kome", 3).visible);
        if (caught)
            caughtLandings.push_back(click + w.flight);
    }
    // Ties go to the timer stored first: the landing runs before a lap tick due with it.
    std::vector<int> expected;
    // With a span of 1200 to 1250, a landing at 1200 runs before the tick that lights the segment
    // and misses, while one at 1250 runs before the tick that moves on and catches: 1210 to 1250
    // are expected.
    for (int t = w.litFrom + 10; t <= w.litTo; t += 10) expected.push_back(t);
    EXPECT_EQ(caughtLandings, expected);
}

INSTANTIATE_TEST_SUITE_P(
    SpeedsAndGames, CatchWindow,
    ::testing::Values(Window{4, false, 50, 1200, 1250, 380}, Window{8, false, 90, 2160, 2250, 380},
                      Window{10, false, 130, 3120, 3250, 380}, Window{4, true, 50, 1150, 1200, 380},
                      Window{9, true, 90, 2070, 2160, 490}, Window{0, true, 50, 1150, 1200, 670}),
    [](const auto& info) {
        return "meter" + std::to_string(info.param.meter) +
               (info.param.later ? "_later" : "_first");
    });

TEST(Go, ClickAfterTheLapAlwaysMisses) {
    Play p;
    p.stopMeterAt(4);
    const std::int64_t lapStart = p.runChoice();
    p.runUntil(lapStart + 2100);
    ASSERT_FALSE(p.running("Timer2"));
    p.click("Go");
    p.advance(400);
    EXPECT_TRUE(p.missShown());
    EXPECT_TRUE(p("Go").visible);
    EXPECT_COLOUR_EQ(p("Erath").fillColor, Orange);
}

TEST(Go, ClickDuringTheJumpChangesNothing) {
    Play p;
    p.stopMeterAt(4);
    p.runChoice();
    p.click("Go");
    const std::int64_t go = p.now();
    p.advance(100);
    p.click("Go");
    // A jump begun again at 100 ms would last until 480 ms, so watching until 500 ms would show
    // it.
    p.advance(400);
    EXPECT_EQ(p.lastDelivery("Timer5", go), 380) << "the jump did not restart";
}

}  // namespace
}  // namespace velquo::testing
