/*
 * Holds the form that buildForm() returns to the design values written out here: stacking order,
 * timers, tab order, captions, geometry and defaults. Later tests cover property writes, lookup by
 * name and index, and the rules a Form's controls must keep. A test that needs a form builds its
 * own, so writing to a control affects no other test. Lengths are in design units, 15 to a pixel,
 * which is why the geometry can be compared for exact equality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "scene/art_decoding.h"
#include "tests/support/colour_printer.h"

namespace velquo::scene {
namespace {

// U+3000 takes three bytes in UTF-8. Resuming one byte after a match cannot count it twice,
// because the two bytes that follow are continuation bytes and never begin a character.
int countFullWidthSpaces(const std::string& s) {
    int n = 0;
    for (std::size_t i = s.find("\u3000"); i != std::string::npos; i = s.find("\u3000", i + 1)) ++n;
    return n;
}

TEST(Layout, HoldsTheFormAndItsNinetySixControlsInStackingOrder) {
    auto form = buildForm();
    EXPECT_EQ(form->caption, "Velquo");
    EXPECT_COLOUR_EQ(form->backColor, 0xC0FFFFu);
    EXPECT_EQ(form->clientWidth, 11760);
    EXPECT_EQ(form->clientHeight, 8520);
    EXPECT_EQ(form->startUpPosition, 2);
    ASSERT_TRUE(form->icon);

    auto controls = form->controls();
    // An ASSERT, since the loop below indexes up to controls[95] and must not run on a shorter
    // list.
    ASSERT_EQ(controls.size(), 96u);
    // Places in the stacking order (1 = top), timers counted.
    const std::pair<int, const char*> places[] = {
        {1, "Command1"},  {2, "Timer12"}, {4, "En"},     {5, "St"},        {15, "Tem"},
        {18, "Go"},       {19, "Timer1"}, {20, "Stopu"}, {21, "Tai"},      {22, "Last"},
        {27, "Fin(0)"},   {43, "Hero"},   {44, "CO22"},  {45, "Waku(23)"}, {47, "CO21"},
        {48, "Waku(39)"}, {92, "Sp(0)"},  {93, "Erath"}, {94, "Soku(0)"},  {96, "Soku(1)"},
    };
    for (auto [place, name] : places) {
        EXPECT_EQ(controls[place - 1].displayName(), name) << "place " << place;
    }
    // Indexed by the value of Kind, with room for the six kinds counted below; a further kind
    // needs a longer array.
    int counts[6] = {};
    for (const Control& c : controls) ++counts[static_cast<int>(c.kind)];
    EXPECT_EQ(counts[static_cast<int>(Kind::CommandButton)], 7);
    EXPECT_EQ(counts[static_cast<int>(Kind::Timer)], 12);
    EXPECT_EQ(counts[static_cast<int>(Kind::TextBox)], 1);
    // Labels, images and shapes are checked as one sum: 7 + 12 + 1 + 76 = 96, so every control is
    // accounted for.
    EXPECT_EQ(counts[static_cast<int>(Kind::Label)] + counts[static_cast<int>(Kind::Image)] +
                  counts[static_cast<int>(Kind::Shape)],
              76);

    // These six arrays make up 70 of the 96 controls; the other 26 are found by name alone.
    const std::pair<const char*, int> arrays[] = {{"Waku", 40}, {"Sp", 11},  {"Soku", 3},
                                                  {"Kya", 7},   {"Kome", 4}, {"Fin", 5}};
    for (auto [name, size] : arrays) EXPECT_EQ(form->array(name).size(), size) << name;
}

TEST(Layout, TimersAndTheirDesignIntervals) {
    auto form = buildForm();
    // Timer n has its interval at position n - 1: Timer1 is 30 and Timer12 is 1500.
    const int intervals[] = {30, 100, 300, 2000, 10, 30, 200, 3000, 30, 150, 150, 1500};
    for (int n = 1; n <= 12; ++n) {
        const Control& t = (*form)("Timer" + std::to_string(n));
        EXPECT_EQ(t.interval, intervals[n - 1]) << n;
        // Compares two truth values, so it fails for a timer that wrongly starts as well as for
        // Timer1 or Timer10 not starting.
        EXPECT_EQ(t.startsEnabled, n == 1 || n == 10) << n;
    }
}

TEST(Layout, TabIndicesAndFocusOrder) {
    auto form = buildForm();
    std::set<int> seen;
    for (const Control& c : form->controls()) {
        if (c.kind == Kind::Label || c.kind == Kind::CommandButton || c.kind == Kind::TextBox) {
            // insert() reports false in `second` when the index is already in the set, so two
            // controls sharing a tab index fail here by name.
            EXPECT_TRUE(seen.insert(c.tabIndex).second) << c.displayName();
        }
    }
    // Nineteen distinct whole numbers with least 0 and greatest 18 can only be 0 to 18 without a
    // gap.
    EXPECT_EQ(seen.size(), 19u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 18);
    // tabOrder() lists the seven buttons and the text box but no label, although labels have tab
    // indices too. State does not filter it: Go is in the list while disabled, and Go1 while
    // hidden.
    std::vector<std::string> order;
    for (Control* c : form->tabOrder()) order.push_back(c->name);
    EXPECT_EQ(order, (std::vector<std::string>{"Stopu", "Go", "Tem", "Go1", "Go2", "St", "En",
                                               "Command1"}));
}

TEST(Layout, TextsAreExactFullWidthSpacesIncluded) {
    auto form = buildForm();
    // Each number is how many full-width spaces come before the word, so Soku(0) is 24 of them and
    // then its two characters.
    const std::pair<int, const char*> speedWords[] = {{24, "高速"}, {12, "中速"}, {6, "低速"}};
    for (int b = 0; b < 3; ++b) {
        std::string expected;
        for (int i = 0; i < speedWords[b].first; ++i) expected += "\u3000";
        EXPECT_EQ((*form)("Soku", b).caption, expected + speedWords[b].second) << b;
    }
    const std::string& last = (*form)("Last").caption;
    // The total is checked apart from the two ends, so a space lost in the middle of the caption
    // fails too.
    EXPECT_EQ(countFullWidthSpaces(last), 19);
    EXPECT_EQ(last.find("ありがとう！"), 0u);
    EXPECT_EQ(last.substr(last.size() - std::string("地球のために").size()), "地球のために");
    EXPECT_EQ((*form)("Tai").caption, "地球の余分なＣＯ２を落とせ");
    // Face names are compared byte for byte. Full-width letters here and half-width katakana in
    // the next name do not equal their ordinary-width spellings.
    EXPECT_EQ((*form)("Command1").font.face, "ＭＳ Ｐゴシック");
    EXPECT_EQ((*form)("Kome", 3).font.face, "HG創英角ﾎﾟｯﾌﾟ体");
    EXPECT_EQ((*form)("Kome", 3).font.weight, kWeightNormal);
    EXPECT_EQ((*form)("Tai").font.weight, kWeightBold);
    EXPECT_EQ((*form)("Tem").text, "");
}

// The game's arithmetic rests on relations between design values; these catch a mistyped row.
TEST(Layout, DesignValuesAgreeWithOneAnother) {
    auto form = buildForm();
    const Form& f = *form;
    for (const Control& c : f.controls()) {
        if (c.kind == Kind::Timer)
            continue;
        // A multiple of 15 is a whole number of pixels: Go's left of 4590 is pixel 306.
        for (float v : {c.left, c.top, c.width, c.height}) {
            EXPECT_EQ(std::fmod(v, 15.0f), 0.0f) << c.displayName();
        }
    }
    // CO21 covers Waku(39) exactly.
    EXPECT_EQ(f("CO21").left, f("Waku", 39).left);
    EXPECT_EQ(f("CO21").top, f("Waku", 39).top);
    EXPECT_EQ(f("CO21").width, f("Waku", 39).width);
    EXPECT_EQ(f("CO21").height, f("Waku", 39).height);
    // Hero stands centred on Go, its bottom one pixel below Go's top.
    EXPECT_EQ(f("Hero").left + f("Hero").width / 2, f("Go").left + f("Go").width / 2);
    EXPECT_EQ(f("Hero").top + f("Hero").height, f("Go").top + 15);
    // Each face of the legend stands beside the meter segments whose row copies it.
    const int firstSegment[] = {0, 2, 4, 6, 8, 9, 10};
    // The meter is numbered from the bottom up, so a face's top edge meets its last segment and
    // its bottom edge meets its first. Face 0 spans Sp(0) and Sp(1); face 4 spans Sp(8) alone.
    const int lastSegment[] = {1, 3, 5, 7, 8, 9, 10};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(f("Kya", k).top, f("Sp", lastSegment[k]).top) << k;
        EXPECT_EQ(f("Kya", k).top + f("Kya", k).height,
                  f("Sp", firstSegment[k]).top + f("Sp", firstSegment[k]).height)
            << k;
        EXPECT_EQ(f("Kya", k).left, 1650);
    }
    // Each speed box spans exactly its segments and has their colour.
    const int boxFirst[] = {0, 8, 10};
    // Box 0 spans Sp(0) to Sp(7), box 1 Sp(8) and Sp(9), box 2 Sp(10) alone. As with the faces,
    // the last segment gives the top edge.
    const int boxLast[] = {7, 9, 10};
    for (int b = 0; b < 3; ++b) {
        const Control& box = f("Soku", b);
        EXPECT_EQ(box.top, f("Sp", boxLast[b]).top) << b;
        EXPECT_EQ(box.top + box.height, f("Sp", boxFirst[b]).top + f("Sp", boxFirst[b]).height)
            << b;
        EXPECT_COLOUR_EQ(box.backColor, f("Sp", boxFirst[b]).fillColor) << b;
    }
    // The track lies inside the Earth, and runs clockwise from the top.
    const Control& earth = f("Erath");
    const float cx = earth.left + earth.width / 2;
    const float cy = earth.top + earth.height / 2;
    const float radius = std::min(earth.width, earth.height) / 2;
    // Below every angle the loop can produce, so Waku(0) passes even at an angle of exactly 0.
    double previous = -1;
    for (int i = 0; i < 40; ++i) {
        const Control& w = f("Waku", i);
        // Two corners of the top-left segments graze the rim; every centre lies inside by more than
        // ten pixels.
        EXPECT_LT(std::hypot(w.left + w.width / 2 - cx, w.top + w.height / 2 - cy), radius - 150)
            << "Waku(" << i << ")";
        // Clockwise angle from straight up, through the segment's centre.
        double angle = std::atan2(w.left + w.width / 2 - cx, -(w.top + w.height / 2 - cy));
        // atan2 gives -π to π. A segment straight to the right is at π/2, one straight to the left
        // at -π/2, which becomes 3π/2 so that the angles keep growing past the bottom.
        if (angle < 0)
            angle += 2 * M_PI;
        // Straight up is angle 0, which would come before Waku(38); a full turn more puts it last.
        if (i == 39)
            angle += 2 * M_PI;  // Waku(39) closes the ring at the top centre
        EXPECT_GT(angle, previous) << "Waku(" << i << ")";
        previous = angle;
    }
}

TEST(Layout, KindDefaultsApplyWhereTheLayoutStoresNothing) {
    auto form = buildForm();
    const Form& f = *form;
    EXPECT_COLOUR_EQ(f("Waku", 5).borderColor, sys::WindowText);
    EXPECT_EQ(f("Waku", 5).borderWidth, 1);
    EXPECT_EQ(f("Waku", 5).fillStyle, FillStyle::Transparent);
    EXPECT_EQ(f("Sp", 3).backStyle, BackStyle::Transparent);
    EXPECT_COLOUR_EQ(f("Sp", 0).borderColor, 0x000000u);
    EXPECT_EQ(f("Erath").shape, ShapeKind::Circle);
    EXPECT_EQ(f("CO21").backStyle, BackStyle::Opaque);
    EXPECT_EQ(f("Soku", 1).alignment, Alignment::Left);
    EXPECT_EQ(f("St").style, ButtonStyle::Standard);
    EXPECT_TRUE(f("St").enabled);
    // Enabled and visible are separate properties: Go1 below is enabled and still hidden.
    EXPECT_FALSE(f("Go").enabled);
    EXPECT_TRUE(f("Go1").enabled);
    EXPECT_FALSE(f("Go1").visible);
    for (const Control& c : f.controls()) {
        // A stretched image scales its picture to the control's box, so changing the picture
        // leaves the size on screen alone.
        if (c.kind == Kind::Image) {
            EXPECT_TRUE(c.stretch) << c.displayName();
        }
    }
}

TEST(Properties, AReadReturnsExactlyTheValueWritten) {
    auto form = buildForm();
    Control& go = (*form)("Go");
    EXPECT_EQ(go.left, 4590);
    go.left = 4350;
    EXPECT_EQ(go.left, 4350);
    Control& hero = (*form)("Hero");
    // Added in double and narrowed back to float. Both values are exact in a float, so 4410 + 20
    // reads back as exactly 4430.
    hero.left = static_cast<float>(double{hero.left} + 20);
    EXPECT_EQ(hero.left, 4430);
    // Neither whole nor on the 15-unit grid, yet exact in a float: equality shows that a write is
    // not rounded.
    hero.top = 4065.5f;
    EXPECT_EQ(hero.top, 4065.5f);
    hero.top = -1e30f;  // never clamped
    EXPECT_EQ(hero.top, -1e30f);
}

TEST(Lookup, ByNameAndByArrayIndex) {
    auto form = buildForm();
    // Compares addresses: both lookups reach the same Control, so a write through one is seen
    // through the other.
    EXPECT_EQ(&(*form)("Waku", 23), form->array("Waku").elements[23]);
    EXPECT_EQ((*form)("Waku", 23).borderWidth, 3);
    EXPECT_EQ(form->find("Nobody"), nullptr);
    // Waku has 40 elements, 0 to 39, so 40 is the first index past the end. find() answers a miss
    // with null, where the call operator stops the program.
    EXPECT_EQ(form->find("Waku", 40), nullptr);
    EXPECT_EQ(form->find("Waku"), nullptr) << "an array has no element without an index";
}

// A name the layout does not hold is a mistake in the program: it stops, naming the control.
TEST(LookupDeathTest, AnUnknownNameStopsTheProgramWithTheName) {
    auto form = buildForm();
    EXPECT_DEATH((*form)("Nobody"), "no control named Nobody");
    // EXPECT_DEATH matches a regular expression, so the parentheses are escaped. Each statement
    // runs in a child process, which leaves this form usable for the next one.
    EXPECT_DEATH((*form)("Waku", 40), "no control Waku\\(40\\)");
    EXPECT_DEATH(form->array("Nobody"), "no control array named Nobody");
}

// A form whose controls break the rules every lookup relies on stops at once, in every build,
// saying which rule and which name.
TEST(FormDeathTest, ControlsThatBreakTheLookupRulesStopTheProgram) {
    // An index left at -1 makes a control that belongs to no array.
    const auto label = [](const char* name, int index = -1) {
        return Control::ofKind(Kind::Label, name, index);
    };
    // Each case breaks one rule and keeps the others: the mixed kinds have indices 0 and 1 without
    // a gap, and the indices 0 and 2 belong to two labels.
    const struct {
        std::vector<Control> controls;
        const char* says;
    } cases[] = {
        {{label("Tai"), label("Tai")}, "two controls are named Tai"},
        {{label("Kome", 0), Control::ofKind(Kind::Shape, "Kome", 1)},
         "the elements of Kome are of more than one kind"},
        {{label("Kome", 0), label("Kome", 2)},
         "the indices of Kome do not run from 0 without gaps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        EXPECT_DEATH(Form{c.controls}, c.says);
    }
}

}  // namespace
}  // namespace velquo::scene
