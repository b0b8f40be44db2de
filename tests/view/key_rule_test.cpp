#include "view/key_rule.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace velquo::view {
namespace {

// Plays a script of key events through one rule, as a front end feeds it: "S+" Space down,
// "S-" Space up, E for Enter, C, A and M for Ctrl, Alt and Meta; "S+r" a press the platform
// marked as a repeat; "lost" the keyboard gone to another window, "back" returned with no
// key down, "backS" / "backC" returned with Space / Ctrl already down; "gone" the pressed
// button lost. Each event carries the front end's own word on the modifiers held with it,
// as the keys of the script left them, or held for certain with a "c" after it, or none
// held with an "n". Returns the script
// with "*" after each event that clicked and "v" after each that left the button drawn pressed.
std::string play(const std::string& script) {
    KeyRule rule;
    std::istringstream in(script);
    std::string shown;
    std::vector<char> modifiers;
    const auto key = [](char c) {
        switch (c) {
            case 'S':
                return Key::Space;
            case 'E':
                return Key::Enter;
            case 'C':
                return Key::Ctrl;
            case 'A':
                return Key::Alt;
            default:
                return Key::Meta;
        }
    };
    for (std::string event; in >> event;) {
        KeyVerdict verdict = KeyVerdict::Nothing;
        if (event == "lost") {
            rule.focusLost();
            modifiers.clear();
        } else if (event.starts_with("back")) {
            std::vector<Key> held;
            for (const char c : event.substr(4)) {
                held.push_back(key(c));
                if (c != 'S' && c != 'E')
                    modifiers.push_back(c);
            }
            rule.focusGained(held);
        } else if (event == "gone") {
            rule.buttonLost();
        } else {
            const char c = event[0];
            const bool isModifier = c != 'S' && c != 'E';
            const bool repeat = event.find('r', 2) != std::string::npos;
            const bool told = event.find('c', 2) != std::string::npos;
            const bool none = event.find('n', 2) != std::string::npos;
            if (isModifier && event[1] == '+')
                modifiers.push_back(c);
            if (isModifier && event[1] == '-')
                std::erase(modifiers, c);
            const bool held = told || (!none && !modifiers.empty());
            verdict =
                event[1] == '+' ? rule.down(key(c), held, repeat) : rule.up(key(c), held, repeat);
        }
        shown += (shown.empty() ? "" : " ") + event + (verdict == KeyVerdict::Click ? "*" : "") +
                 (rule.pressedLook() ? "v" : "");
    }
    return shown;
}

// Every order of one key's press and release against one modifier's, with Ctrl, Alt and
// Meta alike: a modifier held at any point of a Space press makes it nothing, and the button
// comes up as the modifier goes down; Enter clicks as it goes down, unless a modifier is down.
TEST(KeyRule, EveryOrderOfAKeyAgainstAModifier) {
    struct Case {
        const char* script;  // K, k: the key down and up; X, x: the modifier
        const char* space;
        const char* enter;
    };
    const Case cases[] = {
        {"K k X x", "Kv k* X x", "K* k X x"}, {"K X k x", "Kv X k x", "K* X k x"},
        {"K X x k", "Kv X x k", "K* X x k"},  {"X K k x", "X K k x", "X K k x"},
        {"X K x k", "X K x k", "X K x k"},    {"X x K k", "X x Kv k*", "X x K* k"},
    };
    for (const char modifier : {'C', 'A', 'M'}) {
        for (const Case& c : cases) {
            for (const char k : {'S', 'E'}) {
                const auto spelled = [&](std::string s) {
                    for (std::size_t at = 0; at < s.size(); ++at) {
                        const char was = s[at];
                        if (was == 'K' || was == 'k' || was == 'X' || was == 'x') {
                            s.replace(at, 1,
                                      std::string{was == 'K' || was == 'k' ? k : modifier} +
                                          (was == 'K' || was == 'X' ? "+" : "-"));
                        }
                    }
                    return s;
                };
                EXPECT_EQ(play(spelled(c.script)), spelled(k == 'S' ? c.space : c.enter))
                    << "a clicked event is marked *, a pressed look v";
            }
        }
    }
}

struct Case {
    const char* script;
    const char* shown;
    const char* rule;
};

TEST(KeyRule, OnePressOfThePlayersIsOneClick) {
    const Case cases[] = {
        {"S+ S- S+ S-", "S+v S-* S+v S-*", "a release clears its key for the next press"},
        {"E+ E- E+ E-", "E+* E- E+* E-", "a release clears its key for the next press"},
        {"S+ S+ S+r S+ S-", "S+v S+v S+rv S+v S-*", "a held key's repeats click nothing"},
        {"E+ E+ E+r E-", "E+* E+ E+r E-", "a held key's repeats click nothing"},
        {"S+ S-r S+r S-", "S+v S-rv S+rv S-*", "a repeat's release is not the key's"},
        {"S+ E+ E- S-", "S+v E+*v E-v S-*", "Enter during a Space press is a press of its own"},
        // A modifier pressed before the window had the keyboard shows only with the event.
        {"S+c S-", "S+c S-", "a modifier the front end saw makes a shortcut"},
        {"S+ S-c", "S+v S-c", "a modifier the front end saw makes a shortcut"},
        {"E+c E- E+ E-", "E+c E- E+* E-", "a modifier the front end saw makes a shortcut"},
    };
    for (const Case& c : cases) EXPECT_EQ(play(c.script), c.shown) << c.rule;
}

TEST(KeyRule, AKeyReleasedInAnotherWindowSwallowsNoPressAndClicksNothing) {
    const Case cases[] = {
        {"S+ lost back S+ S-", "S+v lost back S+v S-*",
         "a key released in another window no longer holds the next press"},
        {"S+ lost back S- S+ S-", "S+v lost back S- S+v S-*",
         "a release the window sees of a press it forgot clicks nothing"},
        {"backS S+ S+ S- S+ S-", "backS S+ S+ S- S+v S-*",
         "a key held as the window gets the keyboard repeats and comes up unclicked"},
        {"backC S+ S- C- S+ S-", "backC S+ S- C- S+v S-*",
         "Ctrl held as the window gets the keyboard makes a shortcut"},
        {"C+ lost back S+ S-", "C+ lost back S+v S-*",
         "Ctrl released in another window no longer holds the game's keys"},
        {"S+ gone S- S+ S-", "S+v gone S- S+v S-*",
         "a press whose button went away comes up unclicked"},
        {"S+ A+ M- S-n S+n S-n", "S+v A+ M- S-n S+nv S-n*",
         "a modifier released under another name is let go once the front end shows none"},
    };
    for (const Case& c : cases) EXPECT_EQ(play(c.script), c.shown) << c.rule;
}

}  // namespace
}  // namespace velquo::view
