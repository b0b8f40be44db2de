#include <gtest/gtest.h>

#include <json/json.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "scene/colour.h"
#include "tests/game/play.h"
#include "tests/support/wait.h"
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

    std::string holder;  // the button the view last showed with the focus, or "(none)"

    void open(scene::Form&, const scene::Control* focus, const Readout&) override {
        calls.push_back("open " + name(focus));
        holder = name(focus);
    }
    void syncButtons() override { calls.push_back("sync"); }
    void showFocus(const scene::Control* to) override {
        calls.push_back("focus " + name(to));
        holder = name(to);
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
    Screen screen;

    explicit Watched(scene::PastTheEnd pastTheEnd = scene::PastTheEnd::WrapRound)
        : screen(play.runtime, front, pastTheEnd) {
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

// Where the focus goes at the moments of a game, from tests/view/focus_cases.json, the table
// the window's and the page's tests read too.
struct FocusCase {
    std::string moment;
    std::string start;
    std::vector<std::string> keys;
    std::vector<std::string> holders;
    std::vector<std::string> page;  // the holders on a page, where Tab past the end leaves
};

std::vector<FocusCase> focusCases() {
    const char* root = std::getenv("VELQUO_TEST_DATA");
    std::ifstream file(std::string(root ? root : ".") + "/view/focus_cases.json");
    if (!file)
        throw testing::HelperFailure("VELQUO_TEST_DATA names no folder with view/focus_cases.json");
    Json::Value table;
    std::string errors;
    if (!Json::parseFromStream(Json::CharReaderBuilder(), file, &table, &errors))
        throw testing::HelperFailure("focus_cases.json does not read as JSON: " + errors);
    const auto names = [](const Json::Value& list) {
        std::vector<std::string> out;
        for (const Json::Value& v : list) out.push_back(v.asString());
        return out;
    };
    std::vector<FocusCase> cases;
    for (const Json::Value& c : table["cases"]) {
        FocusCase fc{c["moment"].asString(),
                     c["start"].asString(),
                     names(c["keys"]),
                     names(c["holders"]),
                     {}};
        fc.page = c.isMember("page") ? names(c["page"]) : fc.holders;
        cases.push_back(std::move(fc));
    }
    if (cases.empty())
        throw testing::HelperFailure("focus_cases.json holds no case");
    return cases;
}

FocusKey focusKey(const std::string& name) {
    const std::pair<const char*, FocusKey> keys[] = {
        {"Tab", FocusKey::Tab},   {"Shift+Tab", FocusKey::ShiftTab},
        {"Left", FocusKey::Left}, {"Right", FocusKey::Right},
        {"Up", FocusKey::Up},     {"Down", FocusKey::Down}};
    for (const auto& [n, key] : keys) {
        if (name == n)
            return key;
    }
    throw testing::HelperFailure("focus_cases.json names an unknown key: " + name);
}

// Plays a first game on to `moment` as the table names it.
void playTo(testing::Play& play, const std::string& moment) {
    if (moment == "load")
        return;
    play.stopMeterAt(4);
    if (moment == "stopped")
        return;
    play.advanceUntil("Timer2 to start the lap", [&] { return play.running("Timer2"); });
    if (moment == "lap")
        return;
    if (moment == "miss") {
        // A Go after the lap always misses.
        play.advanceWhileRunning("Timer2");
        play.click("Go");
        play.advanceUntil("the miss", [&] { return play.missShown(); });
    } else if (moment == "caught") {
        // Segment 4 starts Go from its own place; a Go 850 ms into the lap lands on the CO2.
        play.runUntil(play.now() + 850);
        play.click("Go");
        play.advanceUntil("St and En after the drop", [&] { return play("St").visible; });
        if (play("Erath").fillColor != scene::colours::Blue)
            throw testing::HelperFailure("the Go meant to catch missed");
    } else {
        throw testing::HelperFailure("focus_cases.json names an unknown moment: " + moment);
    }
}

TEST(Screen, TheFocusGoesWhereTheTableSaysOnAWindowAndOnAPage) {
    for (const FocusCase& c : focusCases()) {
        for (const scene::PastTheEnd end :
             {scene::PastTheEnd::WrapRound, scene::PastTheEnd::Leave}) {
            const bool page = end == scene::PastTheEnd::Leave;
            std::string keys;
            for (const std::string& k : c.keys) keys += " " + k;
            SCOPED_TRACE(c.moment + (page ? ", on a page:" : ", in a window:") + keys);
            Watched w(end);
            playTo(w.play, c.moment);
            EXPECT_EQ(w.front.holder, c.start) << "at the moment, before any key";
            std::vector<std::string> seen;
            for (const std::string& k : c.keys) {
                const FocusKey key = focusKey(k);
                const std::size_t told = w.front.calls.size();
                if (w.screen.focusKey(key)) {
                    seen.push_back(w.front.holder);
                    continue;
                }
                // A key the game leaves alone moves nothing: on a page the browser takes a Tab
                // out of the page, and keeps an arrow for scrolling.
                EXPECT_EQ(w.front.calls.size(), told) << k << " not taken, yet the view was told";
                if (key == FocusKey::Tab || key == FocusKey::ShiftTab) {
                    seen.push_back("(left)");
                    w.front.holder = "(none)";
                } else {
                    seen.push_back(w.front.holder);
                }
            }
            EXPECT_EQ(seen, page ? c.page : c.holders);
        }
    }
}

}  // namespace
}  // namespace velquo::view
