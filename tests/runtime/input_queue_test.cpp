#include "runtime/input_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/runtime.h"

namespace velquo::runtime {
namespace {

using scene::Control;
using scene::Kind;

// A meter that ticks every 10 ms and enables Go at its third tick, as the lap's start
// enables the game's Go: a press a little before that finds Go greyed, one after finds it
// enabled, however late the loop gets to either.
std::unique_ptr<scene::Form> goForm() {
    Control meter = Control::ofKind(Kind::Timer, "Meter");
    meter.interval = 10;
    meter.startsEnabled = true;
    Control go = Control::ofKind(Kind::CommandButton, "Go");
    go.enabled = false;
    return std::make_unique<scene::Form>(std::vector<Control>{meter, go});
}

struct Game {
    ManualClock clock;
    Runtime rt{clock, goForm};
    InputQueue queue;
    // Every delivery in order, "Meter@30" or "Go@45", and each view cycle as "view".
    std::vector<std::string> seen;

    Game() {
        rt.bind(
            {{"Meter", Event::Timer,
              [this] {
                  seen.push_back("Meter@" + std::to_string(rt.nowMs()));
                  if (rt.nowMs() == 30)
                      rt.form()("Go").enabled = true;
              }},
             {"Go", Event::Click, [this] { seen.push_back("Go@" + std::to_string(rt.nowMs())); }}});
        rt.show();
    }
    // A press taken in from the display server, stamped `atMs`. Its delivery routes it as a
    // toolkit does, by the button's state when it is handed on: a greyed button takes none.
    void holdPress(std::int64_t atMs) {
        queue.hold(atMs * 1000, [this, atMs] {
            if (rt.form()("Go").enabled)
                rt.click("Go", atMs * 1000);
            else
                seen.push_back("greyed Go@" + std::to_string(atMs));
        });
    }
    std::function<void()> view() {
        return [this] { seen.push_back("view"); };
    }
};

TEST(InputQueue, EachPressMeetsTheGameAsItWasAtItsOwnMoment) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> pressesMs;  // in the order taken in
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {"a press just before Go is enabled finds it greyed",
         {29},
         {"Meter@10", "Meter@20", "view", "greyed Go@29", "Meter@30", "Meter@40", "Meter@50"}},
        {"a press at the tick that enables Go comes after that tick",
         {30},
         {"Meter@10", "Meter@20", "Meter@30", "view", "Go@30", "Meter@40", "Meter@50"}},
        {"presses are handed on in the order of their moments",
         {45, 12},
         {"Meter@10", "view", "greyed Go@12", "Meter@20", "Meter@30", "Meter@40", "view", "Go@45",
          "Meter@50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        // The loop was held up: it wakes at 50 ms with every press already sent.
        g.clock.set(50);
        EXPECT_EQ(g.queue.wake(
                      g.rt,
                      [&] {
                          for (const std::int64_t at : c.pressesMs) g.holdPress(at);
                      },
                      g.view()),
                  5);
        EXPECT_EQ(g.seen, c.seen);
        EXPECT_TRUE(g.queue.empty());
    }
}

TEST(InputQueue, AWakeUpCatchesUpOnlyToTheMomentItBeganTakingIn) {
    Game g;
    g.clock.set(40);
    // The round trip to the display server takes 30 ms; the press that the player makes at
    // 45 ms reaches the server after the answer, so this wake-up cannot take it in.
    g.queue.wake(
        g.rt, [&] { g.clock.set(70); }, g.view());
    EXPECT_EQ(g.rt.nextDueUs(), 50'000) << "ticks due after the wake-up began were delivered "
                                           "before the presses made by then were taken in";
    g.queue.wake(
        g.rt, [&] { g.holdPress(45); }, g.view());
    EXPECT_EQ(g.seen, (std::vector<std::string>{"Meter@10", "Meter@20", "Meter@30", "Meter@40",
                                                "Go@45", "Meter@50", "Meter@60", "Meter@70"}))
        << "the press made at 45 ms must come between the ticks of 40 and 50 ms";
}

TEST(InputQueue, AWakeUpAheadOfATickTakesInFirstAndTheTickComesAtItsMoment) {
    Game g;
    g.clock.setUs(39'600);
    // The press stamped at 39 ms comes in during the round trip, ahead of its answer.
    EXPECT_EQ(g.queue.wake(
                  g.rt, [&] { g.clock.setUs(39'800), g.holdPress(39); }, g.view(), 400),
              3)
        << "ticks due before the wake-up are delivered, the one due after it is not yet";
    EXPECT_EQ(g.queue.coveredUs(), 40'000);
    EXPECT_EQ(g.queue.deliverCovered(g.rt), 0) << "a tick came before its moment";
    g.clock.set(40);
    EXPECT_EQ(g.queue.deliverCovered(g.rt), 1);
    g.clock.set(50);
    EXPECT_EQ(g.queue.deliverCovered(g.rt), 0) << "a tick came that no intake had covered";
    EXPECT_EQ(g.seen, (std::vector<std::string>{"Meter@10", "Meter@20", "Meter@30", "view", "Go@39",
                                                "Meter@40"}));
}

TEST(InputQueue, NothingMeetsAGameThatAPressEnded) {
    Game g;
    g.rt.bind({{"Go", Event::Click, [&] { g.rt.unload(); }}});
    g.clock.set(50);
    g.rt.form()("Go").enabled = true;
    bool secondDelivered = false;
    g.queue.wake(
        g.rt,
        [&] {
            g.queue.hold(20'000, [&] { g.rt.click("Go", 20'000); });
            g.queue.hold(30'000, [&] { secondDelivered = true; });
        },
        g.view());
    EXPECT_TRUE(g.rt.finished());
    EXPECT_FALSE(secondDelivered);
    EXPECT_TRUE(g.queue.empty());
}

}  // namespace
}  // namespace velquo::runtime
