#include <gtest/gtest.h>

#include <QAccessible>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "shell/pixels.h"
#include "shell/scene_accessibility.h"
#include "shell_play.h"

namespace velquo::testing {
namespace {

using Part = std::pair<QAccessible::Role, std::string>;
using Parts = std::vector<Part>;

constexpr auto Button = QAccessible::PushButton;
constexpr auto Text = QAccessible::StaticText;

QAccessibleInterface* windowPart(ShellPlay& p) {
    return QAccessible::queryAccessibleInterface(&p.window());
}

// The window's accessible children as a screen reader lists them: role and name.
Parts tree(ShellPlay& p) {
    Parts parts;
    QAccessibleInterface* window = windowPart(p);
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* c = window->child(i);
        EXPECT_EQ(window->indexOfChild(c), i);
        EXPECT_EQ(c->parent(), window);
        parts.emplace_back(c->role(), c->text(QAccessible::Name).toStdString());
    }
    return parts;
}

bool holds(const Parts& parts, const Part& part) {
    return std::ranges::find(parts, part) != parts.end();
}

// The first part named `name`, of any role or of `role`.
QAccessibleInterface* partNamed(ShellPlay& p, const std::string& name,
                                QAccessible::Role role = QAccessible::NoRole) {
    QAccessibleInterface* window = windowPart(p);
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* c = window->child(i);
        if (c->text(QAccessible::Name).toStdString() == name &&
            (role == QAccessible::NoRole || c->role() == role))
            return c;
    }
    return nullptr;
}

TEST(Accessibility, AtLoadTheTreeHoldsTheShownButtonsAndTextsInTabOrder) {
    ShellPlay p;
    // Go1, Go2 and the text box are never shown, St and En not yet: none is in the tree.
    EXPECT_EQ(tree(p), (Parts{{Button, "Stop"},
                              {Text, "高速"},
                              {Text, "中速"},
                              {Text, "低速"},
                              {Button, "Go"},
                              {Text, "CO2"},
                              {Text, "地球の余分なＣＯ２を落とせ"},
                              {Button, "HP"}}));
    // A text lies where it is painted.
    QAccessibleInterface* title = partNamed(p, "地球の余分なＣＯ２を落とせ");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect().topLeft(), p.window().mapToGlobal(shell::pixelBox(p("Tai")).topLeft()));
    EXPECT_TRUE(title->isValid());
    // A screen reader's pointer finds the text or button under it.
    QAccessibleInterface* window = windowPart(p);
    EXPECT_EQ(window->childAt(title->rect().center().x(), title->rect().center().y()), title);
    const QPoint stop = p.button("Stopu")->mapToGlobal(p.button("Stopu")->rect().center());
    EXPECT_EQ(window->childAt(stop.x(), stop.y()), partNamed(p, "Stop"));
    // HP's caption does not say what it does; its description does.
    EXPECT_EQ(partNamed(p, "HP")->text(QAccessible::Description).toStdString(),
              "作者のホームページをブラウザで開きます");
    EXPECT_TRUE(partNamed(p, "Stop")->text(QAccessible::Description).isEmpty());
}

TEST(Accessibility, TheChosenSpeedAndTheCommentAreNotificationsThatShowOnce) {
    ShellPlay p;
    p.advanceUntil("the meter to show 4", [&] { return p("Tem").text == "4"; });
    QTest::mouseClick(p.button("Stopu"), Qt::LeftButton);
    for (const char* speed : {"高速", "中速", "低速"})
        EXPECT_FALSE(partNamed(p, speed, Text)->state().selected) << speed;
    // The meter stopped at 4: the fast class, and the face whose comment is もらった. The
    // speed is told first, as the box it chose is marked; the comment shows with it.
    p.advanceUntil("the comment to show", [&] { return p("Kome", 2).visible; });
    const Parts chosen = tree(p);
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(chosen.front(), (Part{QAccessible::Notification, "高速"}));
    EXPECT_TRUE(partNamed(p, "高速", Text)->state().selected);
    EXPECT_FALSE(partNamed(p, "中速", Text)->state().selected);
    const Part comment{QAccessible::Notification, "もらった"};
    EXPECT_TRUE(holds(chosen, comment));
    // Blinked off, the comment is still one notification that shows, until its blinking ends.
    p.advanceUntil("the comment to blink off", [&] { return !p("Kome", 2).visible; });
    EXPECT_TRUE(holds(tree(p), comment));
    p.advanceUntil("the blinking to end", [&] { return !p.running("Timer7"); });
    EXPECT_FALSE(p("Kome", 2).visible);
    EXPECT_FALSE(holds(tree(p), comment));
    EXPECT_TRUE(holds(tree(p), {QAccessible::Notification, "高速"}));
}

TEST(Accessibility, EveryTextReadsAsJapanese) {
    ShellPlay p;
    const std::int64_t lapStart = p.playToLap();
    p.miss(lapStart);
    QAccessibleInterface* window = windowPart(p);
    ASSERT_GT(window->childCount(), 0);
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* part = window->child(i);
        if (part->object())
            continue;  // a button, whose caption Qt's own button reads
        const std::string name = part->text(QAccessible::Name).toStdString();
        QAccessibleTextInterface* words = part->textInterface();
        ASSERT_NE(words, nullptr) << name;
        EXPECT_EQ(words->text(0, words->characterCount()).toStdString(), name);
        int start = -1;
        int end = -1;
        EXPECT_EQ(words->attributes(0, &start, &end).toStdString(), "language:ja;") << name;
        EXPECT_EQ(start, 0) << name;
        EXPECT_EQ(end, words->characterCount()) << name;
    }
    EXPECT_EQ(QLocale().name().toStdString(), "ja_JP");
}

TEST(Accessibility, TheResultIsANotificationFromTheLanding) {
    for (const bool caught : {false, true}) {
        SCOPED_TRACE(caught ? "caught" : "missed");
        ShellPlay p;
        const std::int64_t lapStart = p.playToLap();
        EXPECT_EQ(partNamed(p, "ＣＯ２をつかまえた！"), nullptr);
        if (caught)
            p.catchTheCo2(lapStart);
        else
            p.miss(lapStart);
        const Part result{QAccessible::Notification,
                          caught ? "ＣＯ２をつかまえた！" : "ＣＯ２をのがした"};
        EXPECT_TRUE(holds(tree(p), result));
        p.advanceUntil("もう一回 to show", [&] { return p("St").visible; });
        const Parts ended = tree(p);
        EXPECT_TRUE(holds(ended, result));
        EXPECT_TRUE(holds(ended, {Button, "もう一回"}));
        EXPECT_TRUE(holds(ended, {Button, "おわり"}));
        // A miss says ざんねん; a catch hides Go and scrolls the thank-you.
        EXPECT_EQ(holds(ended, {Text, "ざんねん"}), !caught);
        EXPECT_EQ(holds(ended, {Button, "Go"}), !caught);
        EXPECT_EQ(holds(ended, {Text, "ありがとう！ これからも 地球のために"}), caught);
        // もう一回: a fresh window with a fresh tree, and no result in it.
        QTest::mouseClick(p.button("St"), Qt::LeftButton);
        EXPECT_FALSE(holds(tree(p), result));
    }
}

}  // namespace
}  // namespace velquo::testing
