#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "game/home_page.h"
#include "shell/pixels.h"
#include "shell_play.h"
#include "tests/support/colour_printer.h"

namespace velquo::testing {
namespace {

// The button that holds the focus; "(none)" while none does and the window holds it.
std::string focused() {
    auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget());
    return b ? b->objectName().toStdString() : std::string("(none)");
}

using Names = std::vector<std::string>;

// Plays a first game on to `moment` as tests/view/focus_cases.json names it.
void playTo(ShellPlay& p, const std::string& moment) {
    if (moment == "load")
        return;
    if (moment == "stopped") {
        p.advanceUntil("the meter to show 4", [&] { return p("Tem").text == "4"; });
        QTest::mouseClick(p.button("Stopu"), Qt::LeftButton);
    } else if (moment == "lap") {
        p.playToLap();
    } else if (moment == "miss") {
        p.miss(p.playToLap());
    } else if (moment == "caught") {
        p.catchTheCo2(p.playToLap());
        ASSERT_COLOUR_EQ(p("Erath").fillColor, 0xFF0000u) << "no catch";
        p.advanceUntil("St to show", [&] { return p("St").visible; });
    } else {
        FAIL() << "focus_cases.json names an unknown moment: " << moment;
    }
}

// The focus table through real key presses on the real buttons: each key goes to the widget
// holding the focus, or to the window while no button does.
TEST(Focus, TheFocusGoesWhereTheTableSays) {
    QFile file(VELQUO_FOCUS_CASES);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "cannot read " << VELQUO_FOCUS_CASES;
    const QJsonArray cases = QJsonDocument::fromJson(file.readAll())["cases"].toArray();
    ASSERT_FALSE(cases.isEmpty()) << VELQUO_FOCUS_CASES << " holds no case";
    const std::pair<const char*, std::pair<Qt::Key, Qt::KeyboardModifier>> keys[] = {
        {"Tab", {Qt::Key_Tab, Qt::NoModifier}},   {"Shift+Tab", {Qt::Key_Tab, Qt::ShiftModifier}},
        {"Left", {Qt::Key_Left, Qt::NoModifier}}, {"Right", {Qt::Key_Right, Qt::NoModifier}},
        {"Up", {Qt::Key_Up, Qt::NoModifier}},     {"Down", {Qt::Key_Down, Qt::NoModifier}}};
    for (const QJsonValue v : cases) {
        const QJsonObject c = v.toObject();
        const std::string moment = c["moment"].toString().toStdString();
        Names pressed, expected, seen;
        for (const QJsonValue k : c["keys"].toArray())
            pressed.push_back(k.toString().toStdString());
        for (const QJsonValue h : c["holders"].toArray())
            expected.push_back(h.toString().toStdString());
        std::string trace = moment + ":";
        for (const std::string& k : pressed) trace += " " + k;
        SCOPED_TRACE(trace);
        ShellPlay p;
        ASSERT_TRUE(p.activated);
        ASSERT_NO_FATAL_FAILURE(playTo(p, moment));
        EXPECT_EQ(focused(), c["start"].toString().toStdString())
            << "at the moment, before any key";
        for (const std::string& name : pressed) {
            const auto* key = std::ranges::find(keys, name, [](const auto& k) { return k.first; });
            ASSERT_NE(key, std::end(keys)) << "focus_cases.json names an unknown key: " << name;
            QWidget* to = QApplication::focusWidget();
            QTest::keyClick(to ? to : &p.window(), key->second.first, key->second.second);
            seen.push_back(focused());
        }
        EXPECT_EQ(seen, expected);
    }
}

// A key event to the game's window as the desktop delivers it: to the button that holds the
// focus, or to the window itself when none does.
void key(ShellPlay& p, QEvent::Type type, Qt::Key k, bool autoRepeat = false,
         quint64 timestamp = 0) {
    QWidget* to = p.window().focusWidget();
    QKeyEvent event(type, k, Qt::NoModifier, QString(), autoRepeat);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(to ? to : &p.window(), &event);
}
void tap(ShellPlay& p, Qt::Key k) {
    key(p, QEvent::KeyPress, k);
    key(p, QEvent::KeyRelease, k);
}

TEST(Focus, KeyboardPlayIsSpaceToStopAndSpaceToLaunch) {
    ShellPlay p;
    ASSERT_TRUE(p.activated);
    tap(p, Qt::Key_Space);
    EXPECT_EQ(p.clicks, Names{"Stopu"});
    // Stop disabled itself in its click: no button holds the focus, so a second Space or
    // Enter before the lap does nothing.
    EXPECT_EQ(focused(), "(none)");
    tap(p, Qt::Key_Space);
    tap(p, Qt::Key_Return);
    p.advanceUntil("Timer2 to start the lap", [&] { return p.running("Timer2"); });
    EXPECT_EQ(p.clicks, Names{"Stopu"});
    // Go is switched on with the lap and takes the focus.
    EXPECT_EQ(focused(), "Go");
    tap(p, Qt::Key_Space);
    EXPECT_EQ(p.clicks, (Names{"Stopu", "Go"}));
    EXPECT_TRUE(p.running("Timer5"));
}

TEST(Keyboard, AHeldKeyIsOneClick) {
    struct Case {
        const char* button;
        Qt::Key key;
        Names clicks;
    };
    // A held もう一回 reloads once; its repeats reach the new window's Stop and do nothing.
    const Case cases[] = {{"Command1", Qt::Key_Return, {"Command1"}},
                          {"Command1", Qt::Key_Space, {"Command1"}},
                          {"St", Qt::Key_Return, {"St"}},
                          {"St", Qt::Key_Enter, {"St"}},
                          {"St", Qt::Key_Space, {"St"}}};
    // The desktop repeats a held key as release and press pairs of one moment, which Qt may
    // or may not have marked as repeats.
    for (const bool marked : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.button) + (c.key == Qt::Key_Space ? " Space" : " Enter") +
                         (marked ? ", repeats marked" : ", repeats unmarked"));
            ShellPlay p;
            ASSERT_TRUE(p.activated);
            if (std::string(c.button) == "St")
                p.miss(p.playToLap());
            p.clicks.clear();
            p.button(c.button)->setFocus();
            key(p, QEvent::KeyPress, c.key, false, 1000);
            for (quint64 t = 1500; t < 2200; t += 33) {
                key(p, QEvent::KeyRelease, c.key, marked, t);
                key(p, QEvent::KeyPress, c.key, marked, t);
            }
            key(p, QEvent::KeyRelease, c.key, false, 2250);
            EXPECT_EQ(p.clicks, c.clicks);
        }
    }
}

TEST(Keyboard, SpaceClicksOnReleaseAndEnterClicksAtOnce) {
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : key == Qt::Key_Return ? "Return" : "Enter");
        ShellPlay p;
        ASSERT_TRUE(p.activated);
        QPushButton* stop = p.button("Stopu");
        QTest::keyPress(stop, key);
        if (key == Qt::Key_Space) {
            // Held down: drawn pressed, and nothing raised yet.
            EXPECT_TRUE(stop->isDown());
            EXPECT_TRUE(p.clicks.empty());
            QTest::keyRelease(stop, key);
        }
        EXPECT_EQ(p.clicks, Names{"Stopu"});
        EXPECT_TRUE(p.running("Timer3"));
        EXPECT_FALSE(p.running("Timer1"));
        if (key != Qt::Key_Space)
            QTest::keyRelease(stop, key);
    }
}

TEST(Keyboard, EscapeAndOtherKeysDoNothing) {
    ShellPlay p;
    ASSERT_TRUE(p.activated);
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_S, Qt::Key_F1, Qt::Key_Delete}) {
        QTest::keyClick(p.button("Stopu"), key);
    }
    EXPECT_TRUE(p.clicks.empty());
    EXPECT_TRUE(p.running("Timer1"));
    EXPECT_EQ(focused(), "Stopu");
}

TEST(Keyboard, SpaceAndEnterWithCtrlAltOrMetaPressNothing) {
    ShellPlay p;
    ASSERT_TRUE(p.activated);
    QPushButton* stop = p.button("Stopu");
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        for (const Qt::KeyboardModifiers held :
             {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier),
              Qt::KeyboardModifiers(Qt::MetaModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
            SCOPED_TRACE(QKeySequence(held | key).toString().toStdString());
            QTest::keyPress(stop, key, held);
            EXPECT_FALSE(stop->isDown());
            QTest::keyRelease(stop, key, held);
        }
    }
    EXPECT_TRUE(p.clicks.empty());
    EXPECT_TRUE(p.running("Timer1"));
    EXPECT_EQ(focused(), "Stopu");
    // Shift changes neither key: Shift+Space is still Space.
    QTest::keyClick(stop, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(p.clicks, Names{"Stopu"});
}

// Every order of Space's or Enter's press and release against Ctrl's, Alt's or Meta's, as
// key events reach the window, each with the modifiers held as it happens: the script's K
// and k are the key going down and up, X and x the modifier. Shown is the script with "*"
// after the event that clicked Stop and "v" after each that left it drawn pressed.
TEST(Keyboard, EveryOrderOfAKeyAgainstAModifier) {
    struct Case {
        const char* script;
        const char* space;
        const char* enter;
    };
    const Case cases[] = {
        {"KkXx", "Kv k* X x", "K* k X x"}, {"KXkx", "Kv X k x", "K* X k x"},
        {"KXxk", "Kv X x k", "K* X x k"},  {"XKkx", "X K k x", "X K k x"},
        {"XKxk", "X K x k", "X K x k"},    {"XxKk", "X x Kv k*", "X x K* k"},
    };
    const std::pair<Qt::Key, Qt::KeyboardModifier> modifiers[] = {
        {Qt::Key_Control, Qt::ControlModifier},
        {Qt::Key_Alt, Qt::AltModifier},
        {Qt::Key_Meta, Qt::MetaModifier}};
    for (const auto& [modifier, flag] : modifiers) {
        for (const Qt::Key k : {Qt::Key_Space, Qt::Key_Return}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(QKeySequence(modifier).toString().toStdString() + " against " +
                             QKeySequence(k).toString().toStdString() + ": " + c.script);
                ShellPlay p;
                ASSERT_TRUE(p.activated);
                QPushButton* stop = p.button("Stopu");
                Qt::KeyboardModifiers held;
                std::string shown;
                for (const char* e = c.script; *e; ++e) {
                    const bool isKey = *e == 'K' || *e == 'k';
                    const bool goesDown = *e == 'K' || *e == 'X';
                    if (!isKey)
                        held.setFlag(flag, goesDown);
                    QKeyEvent event(goesDown ? QEvent::KeyPress : QEvent::KeyRelease,
                                    isKey ? k : modifier, held);
                    const std::size_t before = p.clicks.size();
                    QApplication::sendEvent(p.window().focusWidget(), &event);
                    shown += std::string(shown.empty() ? "" : " ") + *e +
                             (p.clicks.size() > before ? "*" : "") + (stop->isDown() ? "v" : "");
                }
                EXPECT_EQ(shown, k == Qt::Key_Space ? c.space : c.enter);
            }
        }
    }
}

TEST(Keyboard, CtrlQAndCtrlWCloseTheWindowAsItsCloseButtonDoes) {
    for (const Qt::Key key : {Qt::Key_Q, Qt::Key_W}) {
        SCOPED_TRACE(key == Qt::Key_Q ? "Ctrl+Q" : "Ctrl+W");
        ShellPlay p;
        ASSERT_TRUE(p.activated);
        bool finished = false;
        QObject::connect(&p.pump, &shell::EventPump::finished, [&] { finished = true; });
        QTest::keyClick(p.button("Stopu"), key, Qt::ControlModifier);
        // The form is unloaded with no handler run, and the program's loop ends.
        EXPECT_TRUE(finished);
        EXPECT_FALSE(p.runtime.loaded());
        EXPECT_TRUE(p.clicks.empty());
    }
}

TEST(Mouse, OnlyACompletedLeftPressOnAVisibleEnabledButtonClicks) {
    ShellPlay p;
    QPushButton* stop = p.button("Stopu");
    const QPoint inside = stop->rect().center();
    const QPoint outside(stop->width() + 20, stop->height() / 2);

    // Pressed, then released away from the button: nothing.
    QTest::mousePress(stop, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(stop->isDown());
    QTest::mouseMove(stop, outside);
    QTest::mouseRelease(stop, Qt::LeftButton, {}, outside);
    // Other buttons do nothing.
    QTest::mouseClick(stop, Qt::RightButton, {}, inside);
    QTest::mouseClick(stop, Qt::MiddleButton, {}, inside);
    // Go is disabled until the lap, and St is hidden until the game ends.
    QTest::mouseClick(p.button("Go"), Qt::LeftButton);
    QTest::mouseClick(&p.window(), Qt::LeftButton, {}, shell::pixelBox(p("St")).center());
    EXPECT_TRUE(p.clicks.empty());
    EXPECT_TRUE(p.running("Timer1"));
    EXPECT_FALSE(p.running("Timer5"));

    QTest::mouseClick(stop, Qt::LeftButton, {}, inside);
    EXPECT_EQ(p.clicks, Names{"Stopu"});
    // Disabled by its own click: a second press raises nothing.
    QTest::mouseClick(stop, Qt::LeftButton, {}, inside);
    EXPECT_EQ(p.clicks, Names{"Stopu"});
}

TEST(Mouse, AClickThatActivatesTheWindowStillClicks) {
    ShellPlay p;
    ASSERT_TRUE(p.activated);
    // Another window has the desktop's attention when the player clicks HP in the game's.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    QPushButton* hp = p.button("Command1");
    QTest::mousePress(hp, Qt::LeftButton, {}, hp->rect().center());
    // The press activates the window only after the button went down.
    p.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p.window()));
    QTest::mouseRelease(hp, Qt::LeftButton, {}, hp->rect().center());
    EXPECT_EQ(p.clicks, Names{"Command1"});
    EXPECT_EQ(focused(), "Command1");
}

TEST(Buttons, FollowTheScene) {
    ShellPlay p;
    QPushButton* go = p.button("Go");
    EXPECT_EQ(go->geometry(), QRect(306, 346, 49, 25));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(go)->text(QAccessible::Name), "Go");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(p.button("St"))
                  ->text(QAccessible::Name)
                  .toStdString(),
              "もう一回");
    EXPECT_FALSE(go->isEnabled());
    EXPECT_TRUE(p.button("St")->isHidden());

    const std::int64_t lapStart = p.playToLap();
    EXPECT_TRUE(go->isEnabled());
    p.advance(150);
    // Go's face blinks through its palette between the two cyans.
    const QColor face = go->palette().color(QPalette::Button);
    p.advance(150);
    EXPECT_NE(go->palette().color(QPalette::Button), face);
    p.miss(lapStart);
    EXPECT_FALSE(p.button("St")->isHidden());
    // St stores cyan but keeps the standard face.
    EXPECT_EQ(p.button("St")->palette().color(QPalette::Button),
              QApplication::palette().color(QPalette::Button));
}

TEST(Window, OpensAtTheDesignSizeAndFollowsItsHeight) {
    ShellPlay p;
    EXPECT_EQ(p.window().size(), QSize(784, 568));
    EXPECT_EQ(p.window().windowTitle(), "Velquo");
    // The form's 32 x 32 icon and the desktop icon at every other size the game ships, given
    // once the first frame is up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p.window().windowIcon().isNull(); }));
    EXPECT_EQ(p.window().windowIcon().availableSizes(),
              (QList<QSize>{{32, 32}, {16, 16}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    EXPECT_EQ(p.desktop.scaleHeight(), 8520.0f);
    p.window().resize(900, 700);
    EXPECT_EQ(p.desktop.scaleHeight(), 700.0f * 15);
}

TEST(Window, AgainOpensAFreshWindowAndClosingEnds) {
    ShellPlay p;
    bool finished = false;
    QObject::connect(&p.pump, &shell::EventPump::finished, [&] { finished = true; });
    const std::int64_t lapStart = p.playToLap();
    p.miss(lapStart);
    QPointer<shell::GameWindow> first = &p.window();
    first->resize(600, 400);
    QTest::mouseClick(p.button("St"), Qt::LeftButton);
    ASSERT_NE(p.pump.window(), first.data());
    EXPECT_EQ(p.window().size(), QSize(784, 568));
    EXPECT_TRUE(p.window().isVisible());
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(p.running("Timer1"));

    QTest::mouseClick(p.button("Command1"), Qt::LeftButton);
    EXPECT_EQ(p.requests, std::vector<std::string>{game::homePageAddress});
    EXPECT_TRUE(p.running("Timer1"));

    EXPECT_FALSE(finished);
    p.window().close();
    EXPECT_TRUE(finished);
    EXPECT_EQ(p.pump.window(), nullptr);
    EXPECT_TRUE(p.runtime.finished());
}

}  // namespace
}  // namespace velquo::testing
