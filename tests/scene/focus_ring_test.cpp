#include <gtest/gtest.h>

#include <string>

#include "scene/art_decoding.h"
#include "scene/focus_ring.h"

namespace velquo::scene {
namespace {

std::string holderName(const FocusRing& ring) {
    return ring.holder() ? ring.holder()->name : "(none)";
}

// Where the focus goes at the moments of a game is the table in tests/view/focus_cases.json;
// these are the ring's rules in states a game does not reach by keys alone.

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

TEST(FocusRing, OnAPageWithNoButtonToGoToTabLeaves) {
    auto form = buildForm();
    FocusRing ring(*form);
    for (const char* name : {"Stopu", "Command1"}) (*form)(name).enabled = false;
    EXPECT_FALSE(ring.step(FocusStep::Next, PastTheEnd::Leave));
    EXPECT_EQ(holderName(ring), "(none)");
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
