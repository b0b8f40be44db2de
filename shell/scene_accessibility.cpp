#include "shell/scene_accessibility.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "shell/game_window.h"
#include "shell/pixels.h"
#include "shell/scene_button.h"

namespace velquo::shell {

using scene::Control;
using scene::Kind;

namespace {

// Qt's AT-SPI bridge hands a screen reader every box as Qt measures it, in its own
// coordinates, which at a scale factor other than 1 are not the X server's: a frame of
// 784 x 568 at (248, 166) for a window shown at 1568 x 1136 at (496, 332). The bridge takes
// the boxes as given and the points asked about as given, so on X11 both are in the server's
// pixels here. (On X11 Qt's only factor is its own scale; Wayland has no places on a screen.)
qreal bridgeScale(const QWidget& widget) {
    return QGuiApplication::platformName() == QLatin1String("xcb") ? widget.devicePixelRatioF()
                                                                   : 1.0;
}

QRect forTheBridge(const QRect& box, const QWidget& widget) {
    const qreal f = bridgeScale(widget);
    return {(QPointF(box.topLeft()) * f).toPoint(), (QSizeF(box.size()) * f).toSize()};
}

// The window of the loaded form: there is one at a time, and an unloaded one is detached.
GameWindow* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* game = dynamic_cast<GameWindow*>(w);
        if (game && game->form())
            return game;
    }
    return nullptr;
}

// A part of the painted scene that a screen reader can read but that is no widget: a label,
// or the result of the game. Parts are made once for the whole run and always speak of the
// window of the loaded form, so that a new load neither destroys them (the bridge would
// announce every one as it went, and the screen reader find none there to read) nor makes
// new ones.
class ScenePart : public QAccessibleInterface {
  public:
    bool isValid() const override { return shownWindow() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        GameWindow* w = shownWindow();
        return w ? w->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        GameWindow* w = shownWindow();
        return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.invalid = !isValid();
        return s;
    }
};

// A part that a screen reader reads as words: a label or a notice. Its words carry the game's
// language, so that a screen reader can read them with a voice that speaks Japanese.
class WordsPart : public ScenePart, public QAccessibleTextInterface {
  public:
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? words() : QString();
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : nullptr;
    }

    // Words to read, with no caret and nothing to select.
    QString text(int start, int end) const override { return words().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(words().size()); }
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return QStringLiteral("language:ja;");
    }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}

  protected:
    virtual QString words() const = 0;
};

class LabelPart final : public WordsPart {
  public:
    explicit LabelPart(const Control& label)
        : name_(label.name), index_(label.index), notice_(view::speaksAsItShows(label)) {}

    // A text that a screen reader speaks as it shows is a notification to it.
    QAccessible::Role role() const override {
        return notice_ ? QAccessible::Notification : QAccessible::StaticText;
    }
    QRect rect() const override {
        GameWindow* w = shownWindow();
        const Control* label = control();
        if (!w || !label)
            return {};
        const QRect box = pixelBox(*label);
        return forTheBridge({w->mapToGlobal(box.topLeft()), box.size()}, *w);
    }
    QAccessible::State state() const override {
        QAccessible::State s = ScenePart::state();
        // The speed box the meter chose stands out in red.
        const Control* label = control();
        s.selectable = label && view::isSpeedBox(*label);
        s.selected = s.selectable && game::chosenSpeedBox(*shownWindow()->form()) == label->index;
        return s;
    }

  protected:
    QString words() const override {
        const Control* label = control();
        return label ? readableCaption(label->caption) : QString();
    }

  private:
    const Control* control() const {
        GameWindow* w = shownWindow();
        return w ? &(*w->form())(name_, index_) : nullptr;
    }

    std::string name_;
    int index_;
    bool notice_;
};

// What the game tells a screen reader as it happens, over the whole window: the speed the
// meter chose, or the result of the game.
class NoticePart final : public WordsPart {
  public:
    enum class Tells { ChosenSpeed, Result };
    explicit NoticePart(Tells tells) : tells_(tells) {}

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QRect rect() const override {
        GameWindow* w = shownWindow();
        return w ? forTheBridge({w->mapToGlobal(QPoint(0, 0)), w->size()}, *w) : QRect();
    }

  protected:
    QString words() const override {
        GameWindow* w = shownWindow();
        if (!w)
            return {};
        const scene::Form& form = *w->form();
        return tells_ == Tells::Result ? shell::outcomeWords(game::outcome(form))
                                       : QString::fromStdString(view::chosenSpeedWords(form));
    }

  private:
    Tells tells_;
};

// A button as the screen reader knows it: its caption and what it does, kept from its
// making, since the control it shows goes with its form.
class ButtonPart final : public QAccessibleWidget {
  public:
    explicit ButtonPart(SceneButton* button)
        : QAccessibleWidget(button, QAccessible::Button),
          name_(button->caption()),
          description_(buttonDescription(button->control())) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return name_;
            case QAccessible::Description:
                return description_;
            default:
                return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = static_cast<SceneButton*>(widget())->isDown();
        return s;
    }
    QRect rect() const override { return forTheBridge(QAccessibleWidget::rect(), *widget()); }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& action) override {
        auto* b = static_cast<SceneButton*>(widget());
        if (action == pressAction() && b->isEnabled() && b->isVisible())
            b->click();
        else if (action == setFocusAction())
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    const QString name_;
    const QString description_;
};

// Every part of the run, by control: made on first asking, never destroyed.
std::map<std::pair<std::string, int>, QAccessible::Id>& labelParts() {
    static std::map<std::pair<std::string, int>, QAccessible::Id> parts;
    return parts;
}

QAccessibleInterface* labelFor(const Control& label) {
    auto& parts = labelParts();
    const auto key = std::make_pair(label.name, label.index);
    auto it = parts.find(key);
    if (it == parts.end())
        it = parts.emplace(key, QAccessible::registerAccessibleInterface(new LabelPart(label)))
                 .first;
    return QAccessible::accessibleInterface(it->second);
}

QAccessibleInterface* noticePart(NoticePart::Tells tells) {
    static const QAccessible::Id chosenSpeed =
        QAccessible::registerAccessibleInterface(new NoticePart(NoticePart::Tells::ChosenSpeed));
    static const QAccessible::Id result =
        QAccessible::registerAccessibleInterface(new NoticePart(NoticePart::Tells::Result));
    return QAccessible::accessibleInterface(tells == NoticePart::Tells::Result ? result
                                                                               : chosenSpeed);
}

void tellTheScreenReader(QAccessibleEvent* event);

void passOn(QAccessibleEvent* event) {
    // Qt hands an event to the desktop's bridge only where no handler stands before it.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(tellTheScreenReader);
}

// The button that the screen reader was last told holds the focus.
QPointer<QObject>& focusTold() {
    static QPointer<QObject> button;
    return button;
}

// Everything Qt tells a screen reader comes through here first.
void tellTheScreenReader(QAccessibleEvent* event) {
    const bool focus = event->type() == QAccessible::Focus;
    if (focus && dynamic_cast<GameWindow*>(event->object())) {
        // The window holds the focus only while no button does: Stop greyed by its own press,
        // Go hidden by a catch. Told as it is, a screen reader reads the window's name out in
        // the middle of the game and cuts off what it was saying; what happened is that the
        // button let the focus go, and that is all the screen reader hears.
        if (QObject* button = focusTold()) {
            QAccessible::State lost;
            lost.focused = true;
            QAccessibleStateChangeEvent let(button, lost);
            passOn(&let);
        }
        focusTold() = nullptr;
        return;
    }
    if (focus)
        focusTold() = event->object();
    passOn(event);
}

QAccessibleInterface* sceneWindowFactory(const QString&, QObject* object) {
    if (auto* w = dynamic_cast<GameWindow*>(object))
        return new WindowAccessible(w);
    if (auto* b = dynamic_cast<SceneButton*>(object))
        return new ButtonPart(b);
    return nullptr;
}

}  // namespace

QString readableCaption(const std::string& caption) {
    return QString::fromStdString(view::readableCaption(caption));
}

QString buttonDescription(const Control& button) {
    return QString::fromUtf8(game::buttonDescription(button));
}

QString outcomeWords(game::Outcome outcome) {
    return QString::fromUtf8(game::outcomeWords(outcome));
}

void installSceneAccessibility() {
    QAccessible::installFactory(sceneWindowFactory);
    QAccessible::installUpdateHandler(tellTheScreenReader);
}

WindowAccessible::WindowAccessible(GameWindow* window)
    : QAccessibleWidget(window, QAccessible::Window) {}

GameWindow* WindowAccessible::gameWindow() const {
    return static_cast<GameWindow*>(widget());
}

QRect WindowAccessible::rect() const {
    return forTheBridge(QAccessibleWidget::rect(), *widget());
}

std::vector<QAccessibleInterface*> WindowAccessible::children() const {
    if (!gameWindow()->form())
        return {};
    return parts(gameWindow()->readout());
}

std::vector<QAccessibleInterface*> WindowAccessible::parts(const view::Readout& readout) const {
    std::vector<QAccessibleInterface*> parts;
    // First, so that a screen reader tells the speed before the comment that shows with it.
    if (readout.chosenSpeedBox >= 0)
        parts.push_back(noticePart(NoticePart::Tells::ChosenSpeed));
    for (const Control* c : readout.parts) {
        parts.push_back(c->kind == Kind::Label
                            ? labelFor(*c)
                            : QAccessible::queryAccessibleInterface(gameWindow()->button(*c)));
    }
    if (readout.outcome != game::Outcome::NotYet)
        parts.push_back(noticePart(NoticePart::Tells::Result));
    return parts;
}

int WindowAccessible::childCount() const {
    return static_cast<int>(children().size());
}

QAccessibleInterface* WindowAccessible::child(int index) const {
    const std::vector<QAccessibleInterface*> parts = children();
    return index >= 0 && index < static_cast<int>(parts.size())
               ? parts[static_cast<std::size_t>(index)]
               : nullptr;
}

int WindowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const std::vector<QAccessibleInterface*> parts = children();
    const auto it = std::ranges::find(parts, child);
    return it == parts.end() ? -1 : static_cast<int>(it - parts.begin());
}

QAccessibleInterface* WindowAccessible::childAt(int x, int y) const {
    // Buttons lie above every label; the notices cover the whole window, beneath them all.
    QAccessibleInterface* found = nullptr;
    for (QAccessibleInterface* part : children()) {
        if (!part->rect().contains(x, y))
            continue;
        if (part->object())
            return part;
        if (!found || dynamic_cast<NoticePart*>(found))
            found = part;
    }
    return found;
}

void WindowAccessible::announceChanges(const view::Readout& readout) {
    std::vector<QAccessibleInterface*> now = parts(readout);
    // Buttons say for themselves when they come and go.
    std::erase_if(now, [](const QAccessibleInterface* part) { return part->object() != nullptr; });
    for (QAccessibleInterface* part : now) {
        if (std::ranges::find(announced_, part) != announced_.end())
            continue;
        QAccessibleEvent shown(part, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
    for (QAccessibleInterface* part : announced_) {
        if (std::ranges::find(now, part) != now.end())
            continue;
        QAccessibleEvent hidden(part, QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&hidden);
    }
    announced_ = std::move(now);

    const int chosen = readout.chosenSpeedBox;
    if (chosen != chosenBox_ && chosen >= 0) {
        QAccessibleEvent selected(labelFor(gameWindow()->form()->array("Soku")[chosen]),
                                  QAccessible::Selection);
        QAccessible::updateAccessibility(&selected);
    }
    chosenBox_ = chosen;
}

}  // namespace velquo::shell
