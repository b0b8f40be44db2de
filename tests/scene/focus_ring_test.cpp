#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/art_decoding.h"
#include "scene/focus_ring.h"

namespace velquo::scene {
namespace {

std::string holderName(const FocusRing& ring) {
    return ring.holder() ? ring.holder()->name : "(none)";
}

std::vector<std::string> walk(FocusRing& ring, FocusStep direction, int count) {
    std::vector<std::string> seen;
    for (int i = 0; i < count; ++i) {
        ring.step(direction);
        seen.push_back(holderName(ring));
    }
    return seen;
}

using Names = std::vector<std::string>;

TEST(FocusRing, StartsOnStopAndWalksTheButtonsThatCanTakeIt) {
    auto form = buildForm();
    FocusRing ring(*form);
    EXPECT_EQ(holderName(ring), "Stopu");
    // Go is disabled, Go1 and Go2 are never shown, St and En are hidden at load.
    EXPECT_EQ(walk(ring, FocusStep::Next, 3), (Names{"Command1", "Stopu", "Command1"}));
    EXPECT_EQ(walk(ring, FocusStep::Previous, 2), (Names{"Stopu", "Command1"}));
}

TEST(FocusRing, StopTakenAwayLeavesNoHolderAndGoSwitchedOnTakesIt) {
    auto form = buildForm();
    FocusRing ring(*form);
    (*form)("Stopu").enabled = false;  // Stop's own click
    ring.settle();
    EXPECT_EQ(holderName(ring), "(none)");
    ring.settle();  // the meter's choice ticks change no button
    EXPECT_EQ(holderName(ring), "(none)");
    (*form)("Go").enabled = true;  // the lap starts
    ring.settle();
    EXPECT_EQ(holderName(ring), "Go");
}

TEST(FocusRing, AButtonSwitchedOnLeavesAHolderWhereItIs) {
    auto form = buildForm();
    FocusRing ring(*form);
    ring.take((*form)("Command1"));
    (*form)("Stopu").enabled = false;
    ring.settle();
    EXPECT_EQ(holderName(ring), "Command1");
    (*form)("Go").enabled = true;
    ring.settle();
    EXPECT_EQ(holderName(ring), "Command1");
}

TEST(FocusRing, GoHiddenAtTheEndOfTheDropRestsTheFocusUntilTab) {
    for (const FocusStep direction : {FocusStep::Next, FocusStep::Previous}) {
        auto form = buildForm();
        FocusRing ring(*form);
        (*form)("Stopu").enabled = false;
        (*form)("Go").enabled = true;
        ring.settle();
        ASSERT_EQ(holderName(ring), "Go");
        // The drop's last tick hides Go and shows St and En in one go: shown, not switched
        // on, so neither takes the focus.
        (*form)("Go").visible = false;
        (*form)("St").visible = true;
        (*form)("En").visible = true;
        ring.settle();
        EXPECT_EQ(holderName(ring), "(none)");
        // Tab from nowhere starts at the first button that can take the focus, Shift+Tab at
        // the last.
        ring.step(direction);
        EXPECT_EQ(holderName(ring), direction == FocusStep::Next ? "St" : "Command1");
    }
}

TEST(FocusRing, OnAPageTabPastTheLastButtonLeavesThePage) {
    struct Case {
        FocusStep direction;
        Names seen;
    };
    // Stop and HP can take the focus at load; "(left)" is a step that left the page.
    for (const Case& c : {Case{FocusStep::Next, {"Command1", "(left)", "Stopu", "Command1"}},
                          Case{FocusStep::Previous, {"(left)", "Command1", "Stopu", "(left)"}}}) {
        auto form = buildForm();
        FocusRing ring(*form);
        Names seen;
        for (std::size_t i = 0; i < c.seen.size(); ++i) {
            seen.push_back(ring.step(c.direction, PastTheEnd::Leave) ? holderName(ring) : "(left)");
            if (seen.back() == "(left)") {
                EXPECT_EQ(ring.holder(), nullptr);
            }
        }
        EXPECT_EQ(seen, c.seen);
    }
    auto form = buildForm();
    FocusRing ring(*form);
    for (const char* name : {"Stopu", "Command1"}) (*form)(name).enabled = false;
    EXPECT_FALSE(ring.step(FocusStep::Next, PastTheEnd::Leave)) << "no button to go to";
}

TEST(FocusRing, TabFromNowhereStartsAtStopWhenStopCanTakeIt) {
    for (const FocusStep direction : {FocusStep::Next, FocusStep::Previous}) {
        auto form = buildForm();
        FocusRing ring(*form);
        (*form)("Go").enabled = true;
        ring.take((*form)("Go"));
        // Go goes while Stop is still enabled: the focus rests, and Stop, the first button,
        // is where Tab starts; Shift+Tab starts at HP, the last.
        (*form)("Go").visible = false;
        ring.settle();
        ASSERT_EQ(holderName(ring), "(none)");
        ring.step(direction);
        EXPECT_EQ(holderName(ring), direction == FocusStep::Next ? "Stopu" : "Command1");
    }
}

TEST(FocusRing, APressTakesTheFocusOnlyOnAButtonThatCanHoldIt) {
    auto form = buildForm();
    FocusRing ring(*form);
    for (const char* name : {"Go", "St", "Go1", "Tem"}) ring.take((*form)(name));
    EXPECT_EQ(holderName(ring), "Stopu");
    ring.take((*form)("Command1"));
    EXPECT_EQ(holderName(ring), "Command1");
}

}  // namespace
}  // namespace velquo::scene
