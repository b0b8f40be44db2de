#pragma once

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <cstdint>
#include <functional>
#include <optional>

#include "scene/control.h"
#include "view/screen.h"

class QKeyEvent;

namespace velquo::shell {

// An arrow key pressed with no Ctrl, Alt or Meta, as the focus key the view knows it by.
std::optional<view::FocusKey> arrowKey(const QKeyEvent& event);

// A CommandButton of the form as a real push button: the widget draws the classic 3-D face,
// the pressed and focused states and the greyed caption; the control in the scene holds
// everything else. Only a completed press raises its click: the left mouse button pressed
// and released over it, or a key press as the game's key rule says (HeldKeys).
class SceneButton final : public QPushButton {
  public:
    SceneButton(scene::Control& control, const QPalette& standard, QWidget* parent);

    scene::Control& control() const { return control_; }
    // The caption it shows, which no handler writes.
    const QString& caption() const { return caption_; }

    // Copies the control onto the widget in two passes, so that when one handler hides the
    // focused button and shows others, the focus can move on to a button it just showed:
    // first everything but a loss of visibility or enabling, then those losses.
    void syncGains();
    void syncLosses();

    // Told whenever the widget gets the keyboard focus, with Qt's reason.
    std::function<void(Qt::FocusReason)> onFocusIn;
    // Told of an arrow key while the widget holds the focus; whether the game took it.
    std::function<bool(view::FocusKey)> onFocusKey;

    // While the input event that completes a press is handled, its own timestamp: the
    // moment the player pressed, which the loop may get to later. None for a click that
    // comes from no input event.
    std::optional<std::uint64_t> pressStamp() const { return pressStamp_; }

    // A click completed by the key event of `stamp`.
    void clickByKey(std::uint64_t stamp);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    // The game's focus mark over the face (view::focusMark).
    void paintFocusMark(QPainter& p) const;

    scene::Control& control_;
    // Kept here rather than as the widget's text, whose every setting Qt tells a screen
    // reader as a change of name: a new window would tell of 18 at every load.
    const QString caption_;
    QPalette standard_;
    scene::Colour face_ = 0;
    std::optional<std::uint64_t> pressStamp_;
    // What the classic style draws the face from, besides the caption and font, which are
    // set once.
    struct Look {
        QStyle::State state;
        bool focused = false;
        QSize size;
        qreal dpr = 0;
        qint64 palette = 0;
        bool operator==(const Look&) const = default;
    };
    // The face as last drawn for the screen, at device resolution, and what it was drawn from
    // (a density of 0 until it is first drawn).
    Look drawnLook_;
    QImage drawn_;
};

}  // namespace velquo::shell
