/*
 * Plays games through a catch and checks the ending: the drop of CO22, the endless scroll of Last
 * with one Fin picture showing, and the ways out by a new game, the end button or closing the
 * window. Most tests begin with playToCatch, which returns at the landing, and then move the clock
 * or change the client height. Where single ticks matter, p.afterEvent looks at the newest log
 * entry after each event to see which timer ran. The final test checks that the home page button
 * sends one request and leaves the game as it was.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "game/home_page.h"
#include "tests/game/play.h"
#include "tests/support/colour_printer.h"

namespace velquo::testing {
namespace {

using namespace scene::colours;

// Plays a first game to a catch from the near take-off point; returns at the landing. A game
// that does not catch stops the test there (its callers wrap it in ASSERT_NO_FATAL_FAILURE).
void playToCatch(Play& p) {
    // Meter value 4 sets the lap timer to 50 ms. The click comes 1200 - 380 + 20 = 840 ms into the
    // lap, between the ticks at 800 and 850, so a change to either number can turn the catch into
    // a miss.
    p.stopMeterAt(4);
    const std::int64_t lapStart = p.runChoice();
    p.runUntil(lapStart + 1200 - 380 + 20);
    p.click("Go");
    p.advanceWhileRunning("Timer5");
    // The blue earth is the sign of a catch, so a miss ends the helper here.
    ASSERT_COLOUR_EQ(p("Erath").fillColor, Blue);
}

// Counts rather than answers yes or no, so that callers can tell one picture from several at once.
int visibleEndings(Play& p) {
    int n = 0;
    for (int i = 0; i < 5; ++i) n += p("Fin", i).visible ? 1 : 0;
    return n;
}

TEST(Ending, CatchTurnsTheEarthBlueAndDropsTheCO2) {
    Play p;
    ASSERT_NO_FATAL_FAILURE(playToCatch(p));
    for (int i = 0; i < 40; ++i) EXPECT_COLOUR_EQ(p("Waku", i).backColor, Blue) << i;
    EXPECT_TRUE(p("CO22").visible);
    EXPECT_EQ(p.runningTimers(), std::vector<std::string>{"Timer6"});
    EXPECT_FALSE(p("St").visible);

    const std::int64_t landing = p.now();
    std::vector<float> tops;
    // Records where CO22 stands after each Timer6 tick, which the state at the end of the drop
    // could not show.
    p.afterEvent = [&] {
        if (p.log.back().control == "Timer6")
            tops.push_back(p("CO22").top);
    };
    p.advanceWhileRunning("Timer6");
    // CO22 falls 70 a tick: 5920 + 37 * 70 = 8510, and one more step gives 8580. That is the first
    // position beyond the client height of 8520, so the 39th tick ends the drop, 39 * 30 = 1170 ms
    // after the landing.
    ASSERT_EQ(tops.size(), 39u);
    EXPECT_EQ(tops.front(), 5920);
    EXPECT_EQ(tops[37], 8510);
    EXPECT_EQ(tops.back(), 8580);
    EXPECT_EQ(p.lastDelivery("Timer6", landing), 39 * 30);
    EXPECT_FALSE(p("Tai").visible);
    EXPECT_TRUE(p("Last").visible);
    EXPECT_EQ(p("Last").top, 8040);
    EXPECT_TRUE(p("St").visible);
    EXPECT_TRUE(p("En").visible);
    EXPECT_FALSE(p("Go").visible);
    EXPECT_FALSE(p("Kome", 3).visible);
    // Vectors compare in order, so the timers must be listed in the order runningTimers() gives
    // them, not by number.
    EXPECT_EQ(p.runningTimers(), (std::vector<std::string>{"Timer12", "Timer9"}));
}

TEST(Ending, ThankYouScrollsWithoutEndAndOnePictureShows) {
    Play p;
    ASSERT_NO_FATAL_FAILURE(playToCatch(p));
    p.advanceWhileRunning("Timer6");
    const std::int64_t dropEnd = p.now();

    std::vector<int> passEnds;  // scroll ticks on which Last re-entered from below
    int ticks = 0;
    p.afterEvent = [&] {
        const std::string& who = p.log.back().control;
        if (who == "Timer9") {
            ++ticks;
            // Last is put back at the client height, 8520 here, once it has left at the top. The
            // tick that does so closes one pass, and counting starts again.
            if (p("Last").top == 8520) {
                passEnds.push_back(ticks);
                ticks = 0;
            }
        }
        if (who == "Timer12") {
            EXPECT_EQ(visibleEndings(p), 1) << "at " << p.now();
        }
    };
    EXPECT_EQ(visibleEndings(p), 0);
    // The first picture comes with the Timer12 tick at 1500, so the moment before it must still
    // show none.
    p.runUntil(dropEnd + 1499);
    EXPECT_EQ(visibleEndings(p), 0);
    p.runUntil(dropEnd + 1500);
    EXPECT_EQ(visibleEndings(p), 1);
    p.runUntil(dropEnd + 30 * (161 + 168 + 168));
    // The first pass is shorter because Last starts at 8040, not at 8520. A step of 70 fits both
    // counts: 161 steps take it from 8040 to -3230 and 168 take it from 8520 to -3240, each just
    // past -3225.
    EXPECT_EQ(passEnds, (std::vector<int>{161, 168, 168}));
    EXPECT_TRUE(p.running("Timer9"));
    EXPECT_TRUE(p.running("Timer12"));
}

TEST(Ending, DropAndScrollFollowTheClientHeight) {
    Play p;
    ASSERT_NO_FATAL_FAILURE(playToCatch(p));
    p.advance(300);
    // The height is read anew at each tick. With 0, CO22 is already past the bottom edge, although
    // only ten of its usual 39 ticks have run.
    p.desktop.height = 0;  // minimised: the drop ends at the next tick
    p.advance(30);
    EXPECT_FALSE(p.running("Timer6"));
    EXPECT_TRUE(p("Last").visible);

    p.desktop.height = 12000;  // enlarged
    int resets = 0;
    p.afterEvent = [&] {
        if (p.log.back().control == "Timer9" && p("Last").top == 12000)
            ++resets;
    };
    // The first pass begins at 8040 whatever the height, so it still takes 161 ticks; the new
    // height shows in where Last comes back.
    p.advance(30 * 161);
    EXPECT_EQ(resets, 1);
    p.desktop.height = 0;
    // Long enough for Last to come up from 12000, about 218 ticks at 70 each, and then to pass
    // several times from 0. From there on it stays between 0 and -3225.
    p.advance(30 * 400);
    EXPECT_LE(p("Last").top, 0);
    EXPECT_GE(p("Last").top, -3225);
}

TEST(Ending, GoDuringTheDropTakesTheMissBranchAndTheEndingGoesOn) {
    Play p;
    ASSERT_NO_FATAL_FAILURE(playToCatch(p));
    p.advance(300);
    ASSERT_TRUE(p.running("Timer6"));
    // Go stays visible until the drop ends, so it can still be clicked here. The miss it brings
    // must neither stop Timer6 nor take back the blue earth.
    p.click("Go");
    p.advance(10);
    EXPECT_TRUE(p.missShown());
    EXPECT_TRUE(p.running("Timer6"));
    p.advanceWhileRunning("Timer6");
    EXPECT_FALSE(p("Go").visible);
    EXPECT_TRUE(p("Last").visible);
    EXPECT_TRUE(p.running("Timer9"));
    EXPECT_COLOUR_EQ(p("Erath").fillColor, Blue);
}

TEST(Ending, AgainStartsAFreshLoad) {
    Play p;
    ASSERT_NO_FATAL_FAILURE(playToCatch(p));
    p.advance(5000);
    // Noted before the click because this counter must carry over into the new load, whereas
    // lapStep is back at 1.
    const std::int32_t meterStep = p.game.meterStep;
    const std::uint64_t oldLoad = p.runtime.loadCount();
    const scene::PictureRef oldHero = p("Hero").picture;
    const std::int32_t oldHeroHandle = oldHero->handle();

    ASSERT_EQ(p.click("St"), runtime::Delivery::Delivered);
    EXPECT_EQ(p.runtime.loadCount(), oldLoad + 1);
    EXPECT_EQ(p.game.lapStep, 1);
    EXPECT_EQ(p.game.meterStep, meterStep);
    EXPECT_EQ(p.runningTimers(), (std::vector<std::string>{"Timer10", "Timer1"}));
    EXPECT_EQ(p("Tem").text, "");
    EXPECT_NE(p("Hero").picture->handle(), oldHeroHandle);

    // Every control is back at its design value.
    auto design = scene::buildForm();
    auto controls = p.form().controls();
    auto fresh = design->controls();
    // Controls are paired by index below, so unequal counts must end the test before fresh[i] is
    // read.
    ASSERT_EQ(controls.size(), fresh.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const scene::Control& a = controls[i];
        const scene::Control& b = fresh[i];
        SCOPED_TRACE(a.displayName());
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.top, b.top);
        EXPECT_EQ(a.visible, b.visible);
        EXPECT_EQ(a.enabled, b.enabled);
        EXPECT_COLOUR_EQ(a.backColor, b.backColor);
        EXPECT_COLOUR_EQ(a.foreColor, b.foreColor);
        EXPECT_COLOUR_EQ(a.fillColor, b.fillColor);
        EXPECT_EQ(a.interval, b.interval);
        EXPECT_EQ(a.text, b.text);
        // Compares just whether there is a picture, since each load makes its pictures anew with
        // other handles.
        EXPECT_EQ(a.picture == nullptr, b.picture == nullptr);
    }

    // No tick of the old load is ever delivered; the new meter starts 30 ms later.
    const std::int64_t again = p.now();
    p.advance(3000);
    for (const Delivered& d : p.log) {
        // Events at `again` itself are left out, because the click that caused the new load is
        // logged at that same moment.
        if (d.atMs > again) {
            EXPECT_EQ(d.load, oldLoad + 1) << d.control << " at " << d.atMs;
        }
    }
    EXPECT_EQ(p.firstDelivery("Timer1", again), 30);
    EXPECT_TRUE(p.deliveries("Timer9", again + 1).empty());
}

TEST(Ending, EndAndCloseFinishTheProgramInAnyPhase) {
    enum class Phase { Meter, Choice, Lap, Jump, Drop, Closing, Missed };
    for (Phase phase : {Phase::Meter, Phase::Choice, Phase::Lap, Phase::Jump, Phase::Drop,
                        Phase::Closing, Phase::Missed}) {
        // Each phase is played twice, in a fresh game each time, since both ways of ending finish
        // the program for good.
        for (bool byButton : {false, true}) {
            Play p;
            switch (phase) {
                case Phase::Meter:
                    p.advance(100);
                    break;
                case Phase::Choice:
                    p.stopMeterAt(3);
                    p.advance(500);
                    break;
                case Phase::Lap:
                    p.stopMeterAt(3);
                    p.runChoice();
                    p.advance(100);
                    break;
                case Phase::Jump:
                    p.stopMeterAt(3);
                    p.runChoice();
                    p.click("Go");
                    p.advance(50);
                    break;
                case Phase::Drop:
                    ASSERT_NO_FATAL_FAILURE(playToCatch(p));
                    // The drop lasts 1170 ms, so 100 ms is well inside it, while the 5000 ms of
                    // the Closing case reach the scroll and the pictures.
                    p.advance(100);
                    break;
                case Phase::Closing:
                    ASSERT_NO_FATAL_FAILURE(playToCatch(p));
                    p.advance(5000);
                    break;
                case Phase::Missed:
                    p.stopMeterAt(3);
                    p.runChoice();
                    p.click("Go");
                    p.advance(1000);
                    break;
            }
            // Read before the click, as it decides the outcome: a hidden button drops the click,
            // the program runs on, and the checks for a finished program are skipped.
            const bool endShown = p("En").visible;
            const std::size_t handled = p.log.size();
            if (byButton) {
                EXPECT_EQ(p.click("En"),
                          endShown ? runtime::Delivery::Delivered : runtime::Delivery::Dropped);
                if (!endShown)
                    continue;
            } else {
                p.runtime.requestClose();
                EXPECT_EQ(p.log.size(), handled) << "closing runs no handler";
            }
            EXPECT_TRUE(p.runtime.finished()) << static_cast<int>(phase);
            EXPECT_FALSE(p.runtime.nextDueUs().has_value());
            p.advance(5000);
            // Nothing more may run after the end. The one extra entry is the click on En itself; a
            // close request adds none.
            EXPECT_EQ(p.log.size(), handled + (byButton ? 1 : 0));
        }
    }
}

TEST(HomePage, RequestsTheAddressAndChangesNothing) {
    Play p;
    p.stopMeterAt(6);
    p.advance(700);
    // Copies the controls, because controls() shows the live form and would otherwise be compared
    // with itself.
    const std::vector<scene::Control> before(p.form().controls().begin(),
                                             p.form().controls().end());
    const std::vector<std::string> timersBefore = p.runningTimers();
    std::map<std::string, std::optional<std::int64_t>> dueBefore;
    // Due times reveal a restarted timer that the list of running ones would hide: Timer3 last
    // ticked at 600 and is due at 900, but a restart at 700 would move that to 1000.
    for (const std::string& t : timersBefore) dueBefore[t] = p.runtime.dueUs(p(t.c_str()));
    ASSERT_EQ(p.click("Command1"), runtime::Delivery::Delivered);
    ASSERT_EQ(p.desktop.requests.size(), 1u);
    const TestWindow::Request& r = p.desktop.requests[0];
    EXPECT_EQ(r.owner, p.desktop.handle);
    EXPECT_EQ(r.verb, "open");
    EXPECT_EQ(r.address, game::homePageAddress);
    EXPECT_TRUE(r.noParameters);
    EXPECT_TRUE(r.noDirectory);
    EXPECT_EQ(r.showCommand, 1);
    auto after = p.form().controls();
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].visible, after[i].visible) << before[i].displayName();
        EXPECT_EQ(before[i].left, after[i].left) << before[i].displayName();
        EXPECT_COLOUR_EQ(before[i].backColor, after[i].backColor) << before[i].displayName();
        EXPECT_EQ(before[i].enabled, after[i].enabled) << before[i].displayName();
    }
    EXPECT_EQ(p.runningTimers(), timersBefore);
    for (const std::string& t : timersBefore)
        EXPECT_EQ(p.runtime.dueUs(p(t.c_str())), dueBefore[t]) << t;
}

}  // namespace
}  // namespace velquo::testing
