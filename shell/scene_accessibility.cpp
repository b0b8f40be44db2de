#include "shell/scene_accessibility.h"

#include <QWindow>
#include <algorithm>

#include "shell/game_window.h"
#include "shell/pixels.h"

namespace velquo::shell {

using scene::Control;
using scene::Kind;

namespace {

// A part of the painted scene that a screen reader can read but that is no widget: a label,
// or the result of the game.
class ScenePart : public QAccessibleInterface {
  public:
    explicit ScenePart(GameWindow* window) : window_(window) {}

    bool isValid() const override { return window_->form() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_->windowHandle(); }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(window_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

  protected:
    GameWindow* window_;
};

class LabelPart final : public ScenePart {
  public:
    LabelPart(GameWindow* window, const Control& label) : ScenePart(window), label_(label) {}

    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? readableCaption(label_.caption) : QString();
    }
    QRect rect() const override {
        const QRect box = pixelBox(label_);
        return {window_->mapToGlobal(box.topLeft()), box.size()};
    }
    QAccessible::State state() const override {
        QAccessible::State s = ScenePart::state();
        // The speed box the meter chose stands out in red.
        s.selectable = label_.name == "Soku";
        s.selected = s.selectable && window_->form() &&
                     game::chosenSpeedBox(*window_->form()) == label_.index;
        return s;
    }

  private:
    const Control& label_;
};

class ResultPart final : public ScenePart {
  public:
    using ScenePart::ScenePart;

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text t) const override {
        const scene::Form* form = window_->form();
        return t == QAccessible::Name && form ? shell::outcomeWords(game::outcome(*form))
                                              : QString();
    }
    QRect rect() const override { return {window_->mapToGlobal(QPoint(0, 0)), window_->size()}; }
};

QAccessibleInterface* sceneWindowFactory(const QString&, QObject* object) {
    if (auto* w = dynamic_cast<GameWindow*>(object))
        return new WindowAccessible(w);
    return nullptr;
}

}  // namespace

QString readableCaption(const std::string& caption) {
    return QString::fromStdString(caption).replace(QChar(0x3000), ' ').simplified();
}

QString buttonDescription(const Control& button) {
    return QString::fromUtf8(game::buttonDescription(button));
}

QString outcomeWords(game::Outcome outcome) {
    return QString::fromUtf8(game::outcomeWords(outcome));
}

void installSceneAccessibility() {
    QAccessible::installFactory(sceneWindowFactory);
}

WindowAccessible::WindowAccessible(GameWindow* window)
    : QAccessibleWidget(window, QAccessible::Window) {}

WindowAccessible::~WindowAccessible() {
    for (const auto& [label, id] : labels_) QAccessible::deleteAccessibleInterface(id);
    if (result_)
        QAccessible::deleteAccessibleInterface(result_);
}

GameWindow* WindowAccessible::gameWindow() const {
    return static_cast<GameWindow*>(widget());
}

QAccessibleInterface* WindowAccessible::labelFor(const Control& label) const {
    auto it = labels_.find(&label);
    if (it == labels_.end()) {
        const QAccessible::Id id =
            QAccessible::registerAccessibleInterface(new LabelPart(gameWindow(), label));
        it = labels_.emplace(&label, id).first;
    }
    return QAccessible::accessibleInterface(it->second);
}

QAccessibleInterface* WindowAccessible::result() const {
    if (!result_)
        result_ = QAccessible::registerAccessibleInterface(new ResultPart(gameWindow()));
    return QAccessible::accessibleInterface(result_);
}

std::vector<QAccessibleInterface*> WindowAccessible::children() const {
    std::vector<QAccessibleInterface*> parts;
    const scene::Form* form = gameWindow()->form();
    if (!form)
        return parts;
    std::vector<const Control*> readable;
    for (const Control& c : form->controls()) {
        const bool shownButton = c.kind == Kind::CommandButton && c.visible;
        const bool shownText = c.kind == Kind::Label && c.visible && !c.caption.empty();
        if (shownButton || shownText)
            readable.push_back(&c);
    }
    std::ranges::stable_sort(readable, {}, &Control::tabIndex);
    for (const Control* c : readable) {
        parts.push_back(c->kind == Kind::Label
                            ? labelFor(*c)
                            : QAccessible::queryAccessibleInterface(gameWindow()->button(*c)));
    }
    if (game::outcome(*form) != game::Outcome::NotYet)
        parts.push_back(result());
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
    // Buttons lie above every label; the result covers the whole window, beneath them all.
    QAccessibleInterface* found = nullptr;
    for (QAccessibleInterface* part : children()) {
        if (!part->rect().contains(x, y))
            continue;
        if (part->object())
            return part;
        if (!found || found->role() == QAccessible::Notification)
            found = part;
    }
    return found;
}

void WindowAccessible::announceChanges() {
    std::vector<QAccessibleInterface*> now = children();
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

    const int chosen = game::chosenSpeedBox(*gameWindow()->form());
    if (chosen != chosenBox_ && chosen >= 0) {
        QAccessibleEvent selected(labelFor(gameWindow()->form()->array("Soku")[chosen]),
                                  QAccessible::Selection);
        QAccessible::updateAccessibility(&selected);
    }
    chosenBox_ = chosen;
}

}  // namespace velquo::shell
