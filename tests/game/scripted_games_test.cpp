#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/state_lines.h"
#include "tests/game/play.h"

namespace velquo::testing {
namespace {

// The step both sides take between the moments they compare: every timer's interval is a
// whole number of it, so every tick and every press of a script falls on one.
constexpr std::int64_t kStepMs = 10;

struct Press {
    std::int64_t atMs;
    std::string button;
};

struct ScriptedGame {
    std::string name;
    std::vector<Press> presses;
    std::int64_t untilMs = 0;
    std::string ends;
    std::uint64_t loads = 0;
};

std::vector<ScriptedGame> readScripts() {
    const char* root = std::getenv("VELQUO_TEST_DATA");
    if (!root)
        throw HelperFailure("VELQUO_TEST_DATA names no folder holding game/scripted_games.txt");
    std::ifstream file(std::string(root) + "/game/scripted_games.txt");
    if (!file)
        throw HelperFailure(std::string("cannot read ") + root + "/game/scripted_games.txt");
    std::vector<ScriptedGame> games;
    for (std::string text; std::getline(file, text);) {
        std::istringstream line(text);
        std::string word;
        line >> word;
        if (word == "game") {
            games.emplace_back();
            std::getline(line >> std::ws, games.back().name);
        } else if (word == "press") {
            Press p;
            line >> p.atMs >> p.button;
            games.back().presses.push_back(p);
        } else if (word == "until") {
            line >> games.back().untilMs;
        } else if (word == "ends") {
            line >> games.back().ends >> games.back().loads;
        }
    }
    return games;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string fieldName(const std::string& line) {
    return line.substr(0, line.find('='));
}

// The trace of a game at every step: "at T" and the lines that changed since the step before,
// or "at T whole" and every line when fields came or went (a load, an unload).
class Trace {
  public:
    void take(std::int64_t atMs, const std::string& state) {
        std::vector<std::string> now = splitLines(state);
        bool sameFields = now.size() == last_.size();
        std::string changed;
        for (std::size_t i = 0; sameFields && i < now.size(); ++i) {
            if (now[i] == last_[i])
                continue;
            sameFields = fieldName(now[i]) == fieldName(last_[i]);
            changed += now[i] + '\n';
        }
        if (!sameFields)
            text += "at " + std::to_string(atMs) + " whole\n" + state;
        else if (!changed.empty())
            text += "at " + std::to_string(atMs) + '\n' + changed;
        last_ = std::move(now);
    }

    std::string text;

  private:
    std::vector<std::string> last_;
};

std::string outcomeName(Play& p) {
    if (p.runtime.finished())
        return "gone";
    switch (game::outcome(p.form())) {
        case game::Outcome::Caught:
            return "caught";
        case game::Outcome::Missed:
            return "missed";
        case game::Outcome::NotYet:
            break;
    }
    return "not yet";
}

// Each script plays to what it says it comes to, so the page's test, which plays the same
// scripts against this trace, sees a catch, a miss, もう一回 and おわり. With
// VELQUO_SCRIPTED_TRACE set, the traces are written there for it.
TEST(ScriptedGames, EachComesToWhatItSaysAndLeavesItsTrace) {
    const std::vector<ScriptedGame> games = readScripts();
    EXPECT_EQ(games.size(), 4u);
    std::string traces;
    for (const ScriptedGame& g : games) {
        SCOPED_TRACE(g.name);
        Play p;
        // The page's scene is the form's client area, whole.
        p.desktop.height = p.form().clientHeight;
        Trace trace;
        auto next = g.presses.begin();
        std::size_t delivered = 0;
        for (std::int64_t t = 0; t <= g.untilMs; t += kStepMs) {
            p.runUntil(t);
            for (; next != g.presses.end() && next->atMs == t; ++next) {
                ASSERT_TRUE(p.form()(next->button).visible && p.form()(next->button).enabled)
                    << next->button << " cannot be pressed at " << t << " ms";
                p.click(next->button.c_str());
            }
            // Nothing changes but through a delivery.
            if (p.log.size() != delivered || t == 0)
                trace.take(t, game::stateLines(p.runtime, p.game));
            delivered = p.log.size();
        }
        EXPECT_EQ(next, g.presses.end()) << "a press is off the " << kStepMs << " ms step";
        EXPECT_EQ(outcomeName(p), g.ends);
        EXPECT_EQ(p.runtime.loadCount(), g.loads);
        traces += "game " + g.name + '\n' + trace.text;
    }
    if (const char* out = std::getenv("VELQUO_SCRIPTED_TRACE")) {
        std::ofstream file(out);
        file << traces;
        ASSERT_TRUE(file) << "cannot write " << out;
    }
}

}  // namespace
}  // namespace velquo::testing
