/*
 * Plays games on a test clock up to and past the stop of the meter, and checks which timers tick
 * when, how the chosen box and its comment blink, and which positions, picture and lap interval
 * the stopped value selects. A test stops the meter, takes p.now() as its zero, moves time on and
 * compares controls and logged deliveries with milliseconds counted from that stop. The SpeedTable
 * cases repeat the same steps for the meter values 0 to 10, and the last two tests take an empty
 * value and one that has no row.
 */
#include <gtest/gtest.h>

#include "tests/game/play.h"
#include "tests/support/colour_printer.h"

namespace velquo::testing {
namespace {

using namespace scene::colours;

// Expected tick times, with `last` included when a step lands on it: everyFrom(300, 300, 2100)
// gives the seven times 300, 600 and so on to 2100. The step must be positive, or the loop does
// not end.
std::vector<std::int64_t> everyFrom(std::int64_t first, std::int64_t step, std::int64_t last) {
    std::vector<std::int64_t> v;
    for (std::int64_t t = first; t <= last; t += step) v.push_back(t);
    return v;
}

TEST(Choice, TimersTakeOverOnTime) {
    Play p;
    p.stopMeterAt(4);
    const std::int64_t stop = p.now();
    p.runUntil(stop + 6000);

    // The times chain together: Timer7's first tick at 500 comes one 200 ms interval after
    // Timer3's first at 300, and Timer4's single tick at 2300 comes 200 ms after Timer3's last.
    EXPECT_EQ(p.deliveries("Timer3", stop), everyFrom(300, 300, 2100));
    EXPECT_EQ(p.deliveries("Timer4", stop), std::vector<std::int64_t>{2300});
    EXPECT_EQ(p.deliveries("Timer8", stop), std::vector<std::int64_t>{3300});
    EXPECT_EQ(p.deliveries("Timer7", stop), everyFrom(500, 200, 3100));
    EXPECT_FALSE(p.running("Timer7"));
    EXPECT_FALSE(p.running("Timer3"));
    EXPECT_FALSE(p.running("Timer4"));
    EXPECT_FALSE(p.running("Timer8"));
    for (int j = 0; j < 3; ++j) EXPECT_FALSE(p("Kome", j).visible) << j;
    // The lap started 2300 ms after the click, at the chosen 50 ms.
    EXPECT_EQ(p.firstDelivery("Timer2", stop), 2350);
}

TEST(Choice, BoxBlinksAndCommentBlinksOnTheirTimetable) {
    Play p;
    p.stopMeterAt(9);  // medium: Soku(1), the comment がんばる
    const std::int64_t stop = p.now();
    struct Probe {
        std::int64_t at;
        scene::Colour box;
        bool comment;
    };
    // The box changes colour every 300 ms from 300 until the tick at 2300 leaves it magenta. The
    // comment changes every 200 ms from 500, so it shows at 500, hides at 700 and shows again at
    // 900. Probes sit on a change or just before it, and stay in time order because one game runs
    // forward through them.
    const Probe probes[] = {
        {299, Magenta, false},  {300, Grey, false},     {500, Grey, true},
        {600, Magenta, true},   {700, Magenta, false},  {900, Grey, true},
        {1200, Magenta, false}, {1300, Magenta, true},  {2100, Grey, true},
        {2299, Grey, true},     {2300, Magenta, false}, {2900, Magenta, true},
        {3299, Magenta, false}, {3300, Magenta, false}, {5000, Magenta, false},
    };
    for (const Probe& probe : probes) {
        p.runUntil(stop + probe.at);
        EXPECT_COLOUR_EQ(p("Soku", 1).backColor, probe.box) << "at " << probe.at;
        EXPECT_EQ(p("Kome", 1).visible, probe.comment) << "at " << probe.at;
    }
    EXPECT_COLOUR_EQ(p("Soku", 1).foreColor, Red) << "the chosen box stays red";
    EXPECT_COLOUR_EQ(p("Soku", 0).foreColor, scene::sys::WindowText);
    EXPECT_COLOUR_EQ(p("Soku", 0).backColor, Pink);
    EXPECT_COLOUR_EQ(p("Soku", 2).backColor, Purple);
}

TEST(Choice, CommentsEndHiddenWhicheverOfTheLastTwoTicksRunsFirst) {
    {
        // The loop runs Timer8 first (ties go to the timer stored first), which drops the
        // Timer7 tick due at the same moment.
        Play p;
        p.stopMeterAt(0);
        const std::int64_t stop = p.now();
        // Both timers are due at 3300, as 500 + 14 * 200 = 3300. A last Timer7 delivery at 3100
        // proves that its 15th tick was dropped.
        p.runUntil(stop + 3300);
        EXPECT_FALSE(p("Kome", 0).visible);
        EXPECT_FALSE(p.running("Timer7"));
        EXPECT_EQ(p.lastDelivery("Timer7", stop), 3100);
    }
    {
        // The other order, run by hand: the 15th blink shows the comment, the end hides it.
        Play p;
        p.stopMeterAt(0);
        const std::int64_t stop = p.now();
        p.runUntil(stop + 3299);
        // Setting the clock moves time without running the timers that are due, so the two
        // handlers can be called directly in the opposite order. Direct calls do not enter the
        // log, which is why the last logged blink is still the one at 3100.
        p.clock.set(stop + 3300);
        p.game.commentBlinkTick();
        EXPECT_TRUE(p("Kome", 0).visible);
        p.game.commentEndTick();
        EXPECT_FALSE(p("Kome", 0).visible);
        EXPECT_FALSE(p.running("Timer7"));
        p.advance(1000);
        EXPECT_FALSE(p("Kome", 0).visible);
        EXPECT_EQ(p.lastDelivery("Timer7", stop), 3100) << "no blink after the end";
    }
}

// What one stopped value must lead to. `box` is an index into Soku, `face` one into both Kya and
// Kome, and `interval` is Timer2's in milliseconds.
struct Row {
    int v;
    int box;
    int interval;
    float goLeft, goTop, heroLeft, heroTop;
    int face;
};

// Names a row in the test list by the value it is for, not by its bytes.
void PrintTo(const Row& r, std::ostream* os) {
    *os << "meter " << r.v;
}

// Adds nothing to the fixture: it exists so that each Row becomes a test of its own, read through
// GetParam().
class SpeedTable : public ::testing::TestWithParam<Row> {};

TEST_P(SpeedTable, StoppedValueChoosesItsRow) {
    const Row& r = GetParam();
    Play p;
    const scene::PictureRef heroAtLoad = p("Hero").picture;
    p.stopMeterAt(r.v);
    // Exactly one Timer3 tick. The chosen box is grey now, but after a second tick at 600 it would
    // be magenta again and the Grey check below would fail.
    p.advance(300);

    EXPECT_EQ(p("Go").left, r.goLeft);
    EXPECT_EQ(p("Go").top, r.goTop);
    EXPECT_EQ(p("Hero").left, r.heroLeft);
    EXPECT_EQ(p("Hero").top, r.heroTop);
    EXPECT_EQ(p("Hero").width, 1095);
    EXPECT_EQ(p("Hero").height, 1125);
    // Hero must match the picture of Kya(face) and differ from the other six.
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(scene::samePicture(p("Hero").picture, p("Kya", k).picture), k == r.face)
            << "Kya(" << k << ")";
    }
    EXPECT_FALSE(scene::samePicture(p("Hero").picture, heroAtLoad));
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(p("Soku", b).backColor == Grey, b == r.box) << "Soku(" << b << ")";
        EXPECT_EQ(p("Soku", b).foreColor == Red, b == r.box) << "Soku(" << b << ")";
    }
    EXPECT_EQ(p("Timer2").interval, r.interval);
    EXPECT_FALSE(p.running("Timer2"));

    p.advance(200);  // Timer7's first tick
    // No row has a face above 2, so Kome(3) has to stay hidden for every value.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(p("Kome", j).visible, j == r.face) << "Kome(" << j << ")";

    // Later ticks never move Go or Hero further.
    p.advance(1500);
    EXPECT_EQ(p("Go").left, r.goLeft);
    EXPECT_EQ(p("Hero").top, r.heroTop);

    // 2000 ms have passed since the stop, so the lap has yet to start. Its ticks are then counted
    // from its own start: 90, 180 and 270 for an interval of 90.
    const std::int64_t lapStart = p.runChoice();
    p.advance(3 * r.interval);
    EXPECT_EQ(p.deliveries("Timer2", lapStart),
              (std::vector<std::int64_t>{r.interval, 2 * r.interval, 3 * r.interval}));
    EXPECT_TRUE(p("Go").enabled);
}

// The rows share three positions, one for each face. In all of them Go lies 180 right of Hero's
// left edge and 1125 below its top, which is Hero's full height: 3720 - 2595 = 1125.
INSTANTIATE_TEST_SUITE_P(EveryMeterValue, SpeedTable,
                         ::testing::Values(Row{0, 0, 50, 4020, 3720, 3840, 2595, 0},
                                           Row{1, 0, 50, 4020, 3720, 3840, 2595, 0},
                                           Row{2, 0, 50, 4350, 4620, 4170, 3495, 1},
                                           Row{3, 0, 50, 4350, 4620, 4170, 3495, 1},
                                           Row{4, 0, 50, 4590, 5190, 4410, 4065, 2},
                                           Row{5, 0, 50, 4590, 5190, 4410, 4065, 2},
                                           Row{6, 0, 50, 4020, 3720, 3840, 2595, 0},
                                           Row{7, 0, 50, 4020, 3720, 3840, 2595, 0},
                                           Row{8, 1, 90, 4590, 5190, 4410, 4065, 2},
                                           Row{9, 1, 90, 4350, 4620, 4170, 3495, 1},
                                           Row{10, 2, 130, 4590, 5190, 4410, 4065, 2}),
                         [](const auto& info) { return "v" + std::to_string(info.param.v); });

TEST(Choice, StopBeforeTheFirstMeterTickReadsAsZero) {
    Play p;
    // Tem is still empty at this click, yet the results below are those of the row for 0.
    p.click("Stopu");
    EXPECT_EQ(p("Tem").text, "");
    for (int i = 0; i < 11; ++i) EXPECT_TRUE(p("Sp", i).visible);
    p.advance(300);
    EXPECT_EQ(p("Go").left, 4020);
    EXPECT_EQ(p("Hero").top, 2595);
    EXPECT_TRUE(scene::samePicture(p("Hero").picture, p("Kya", 0).picture));
    EXPECT_EQ(p("Timer2").interval, 50);
}

TEST(Choice, ValueWithNoRowChangesNothing) {
    Play p;
    p.click("Stopu");
    // Overwrites the value after the stop but before the first Timer3 tick at 300 reads it.
    p("Tem").text = "11";
    p.advance(3000);
    // With no row found Timer3 does not stop itself: 3000 / 300 gives ten ticks, where a known
    // value ends it after seven.
    EXPECT_EQ(p.deliveries("Timer3").size(), 10u);
    EXPECT_TRUE(p.running("Timer3"));
    EXPECT_FALSE(p.running("Timer4"));
    EXPECT_EQ(p("Go").left, 4590);
    EXPECT_COLOUR_EQ(p("Soku", 0).backColor, Pink);
    // The clearest sign that no row was applied: rows use 50, 90 or 130, whereas Go's 4590 also
    // occurs in the table.
    EXPECT_EQ(p("Timer2").interval, 100);
}

}  // namespace
}  // namespace velquo::testing
