#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "tests/game/play.h"
#include "view/looks.h"
#include "view/screen.h"

namespace velquo::view {
namespace {

// A front end that writes down what the view asks of it, in order.
class Recorder final : public Backend {
  public:
    std::vector<std::string> calls;
    std::vector<Box> repainted;
    Readout told;

    void open(scene::Form&, const scene::Control* focus, const Readout&) override {
        calls.push_back("open " + name(focus));
    }
    void syncButtons() override { calls.push_back("sync"); }
    void showFocus(const scene::Control* holder) override {
        calls.push_back("focus " + name(holder));
    }
    void readoutChanged(const Readout&, const Readout& is) override {
        calls.push_back("readout");
        told = is;
    }
    void repaint(std::span<const Box> changed) override {
        calls.push_back("repaint");
        repainted.assign(changed.begin(), changed.end());
    }
    void ended() override { calls.push_back("ended"); }

  private:
    static std::string name(const scene::Control* c) { return c ? c->name : "(none)"; }
};

using Calls = std::vector<std::string>;

struct Watched {
    testing::Play play;
    Recorder front;
    Screen screen{play.runtime, front};

    Watched() {
        play.afterEvent = [this] { screen.afterEvent(); };
        screen.afterEvent();
    }
};

TEST(Screen, StopsOwnClickSyncsTheButtonsBeforeTheFocusMovesThenTellsAndRepaints) {
    Watched w;
    EXPECT_EQ(w.front.calls, Calls{"open Stopu"});
    w.front.calls.clear();
    w.play.click("Stopu");
    // The focus follows the buttons as they now are: Stop greyed itself, so none holds it.
    // The first event after a window opens tells the screen reader all it can read.
    EXPECT_EQ(w.front.calls, (Calls{"sync", "focus (none)", "readout", "repaint"}));
    EXPECT_TRUE(std::ranges::find(w.front.repainted, pixelBox(w.play("Stopu"))) !=
                w.front.repainted.end())
        << "Stop's box is among those repainted";
    EXPECT_TRUE(std::ranges::find(w.front.told.parts, &w.play("Stopu")) !=
                w.front.told.parts.end());
}

TEST(Screen, AgainOpensANewWindowOnStopAndTellsTheReaderAfresh) {
    Watched w;
    w.play.click("Stopu");
    w.play.runChoice();
    // A Go after the lap always misses, and the miss shows St.
    w.play.advanceWhileRunning("Timer2");
    w.play.click("Go");
    w.play.advanceUntil("the miss", [&] { return w.play.missShown(); });
    w.front.calls.clear();
    w.play.click("St");
    EXPECT_EQ(w.front.calls, Calls{"open Stopu"}) << "a new load is a new window, nothing else";
    w.play.advanceUntil("the next event", [&] { return w.front.calls.size() > 1; });
    EXPECT_EQ(w.front.calls.at(1), "sync");
    EXPECT_EQ(w.front.calls.at(3), "readout") << "the new window's first event tells all again";
    EXPECT_EQ(w.front.told.outcome, game::Outcome::NotYet);
}

TEST(Screen, TheArrowsAreTheGamesOnlyWhileAButtonHoldsTheFocus) {
    Watched w;
    EXPECT_TRUE(w.screen.focusKey(FocusKey::Right));
    EXPECT_EQ(w.front.calls.back(), "focus Command1");
    EXPECT_TRUE(w.screen.focusKey(FocusKey::Up));
    EXPECT_EQ(w.front.calls.back(), "focus Stopu");
    w.play.click("Stopu");  // Stop greys itself: no button holds the focus
    const std::size_t told = w.front.calls.size();
    for (const FocusKey key : {FocusKey::Left, FocusKey::Right, FocusKey::Up, FocusKey::Down})
        EXPECT_FALSE(w.screen.focusKey(key));
    EXPECT_EQ(w.front.calls.size(), told) << "an arrow from nowhere moves nothing";
    EXPECT_TRUE(w.screen.focusKey(FocusKey::Tab));
    EXPECT_EQ(w.front.calls.back(), "focus Command1") << "Tab from nowhere starts at the first";
}

}  // namespace
}  // namespace velquo::view
