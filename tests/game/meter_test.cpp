/*
 * Checks the meter from its first tick to the Stop click and on into the next game, reading it
 * both from the visible segments and from Tem's text. The manual clock is moved to exact tick
 * times, 30 ms apart for the meter and 150 ms apart for Stop's blinking, so each check sees the
 * state right after a known tick.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tests/game/play.h"
#include "tests/support/colour_printer.h"

namespace velquo::testing {
namespace {

using namespace scene::colours;

int litSegment(Play& p) {
    int lit = -1;
    int count = 0;
    for (int i = 0; i < 11; ++i) {
        if (p("Sp", i).visible) {
            lit = i;
            ++count;
        }
    }
    // Several visible segments give their count negated, so 11 shown at once read as -11 and
    // cannot pass for an index.
    return count == 1 ? lit : -count;
}

TEST(Meter, ClimbsOneSegmentPerTickAndWraps) {
    Play p;
    EXPECT_EQ(litSegment(p), -11) << "all 11 segments show until the first tick";
    EXPECT_EQ(p("Tem").text, "");
    // Tick n shows segment (n - 1) % 11, so tick 12 wraps to 0.
    const std::pair<int, int> expected[] = {{1, 0}, {2, 1}, {11, 10}, {12, 0}, {13, 1}};
    int ticks = 0;
    for (auto [tick, segment] : expected) {
        p.runUntil(30 * tick);
        ticks = tick;
        EXPECT_EQ(litSegment(p), segment) << "tick " << tick;
        EXPECT_EQ(p("Tem").text, std::to_string(segment)) << "tick " << tick;
    }
    EXPECT_EQ(p.game.meterStep, ticks);
    EXPECT_EQ(p.firstDelivery("Timer1"), 30);
}

TEST(Meter, StopBlinksEvery150msUntilItsClick) {
    Play p;
    p.runUntil(149);
    EXPECT_COLOUR_EQ(p("Stopu").backColor, Cyan);
    p.runUntil(150);
    EXPECT_COLOUR_EQ(p("Stopu").backColor, LightCyan);
    p.runUntil(300);
    EXPECT_COLOUR_EQ(p("Stopu").backColor, Cyan);
    p.runUntil(450);
    EXPECT_COLOUR_EQ(p("Stopu").backColor, LightCyan);

    EXPECT_EQ(p.click("Stopu"), runtime::Delivery::Delivered);
    EXPECT_FALSE(p("Stopu").enabled);
    EXPECT_FALSE(p.running("Timer1"));
    EXPECT_FALSE(p.running("Timer10"));
    EXPECT_TRUE(p.running("Timer3"));
    const std::string frozen = p("Tem").text;
    p.advance(1000);
    EXPECT_COLOUR_EQ(p("Stopu").backColor, LightCyan) << "keeps the colour it had when clicked";
    EXPECT_EQ(p("Tem").text, frozen);
    EXPECT_EQ(p.click("Stopu"), runtime::Delivery::Dropped) << "a disabled Stop takes no click";
}

TEST(Meter, NextGameStartsAboveTheStoppedSegment) {
    // Segment 10 is the last one, so after it the next game starts at (10 + 1) % 11 = 0.
    for (int stopped : {4, 10}) {
        Play p;
        p.stopMeterAt(stopped);
        p.runChoice();
        p.click("Go");
        p.advance(2000);
        ASSERT_TRUE(p("St").visible);
        p.click("St");
        p.runUntil(p.now() + 30);
        EXPECT_EQ(litSegment(p), (stopped + 1) % 11) << "stopped at " << stopped;
    }
}

TEST(Meter, KeepsClimbingPastTheLargestCount) {
    Play p;
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // From one below the largest 32-bit value, four ticks carry the count past it; it must stay
    // non-negative and the segments must keep their order. The first tick only gives the segment
    // to compare with.
    p.game.meterStep = kMax - 1;
    int previous = -1;
    for (int i = 0; i < 4; ++i) {
        p.advance(30);
        const int lit = litSegment(p);
        if (previous >= 0) {
            EXPECT_EQ(lit, (previous + 1) % 11) << "step " << i;
        }
        previous = lit;
        EXPECT_GE(p.game.meterStep, 0);
    }
}

}  // namespace
}  // namespace velquo::testing
