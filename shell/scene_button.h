#pragma once

#include <QPalette>
#include <QPushButton>
#include <QString>
#include <functional>

#include "scene/control.h"

namespace velquo::shell {

// A CommandButton of the form as a real push button: the widget draws the classic 3-D face,
// the pressed and focused states and the greyed caption; the control in the scene holds
// everything else. Only a completed press raises its click: the left mouse button pressed
// and released over it, Space pressed and released, or Enter while it has the focus.
class SceneButton final : public QPushButton {
  public:
    SceneButton(scene::Control& control, const QPalette& standard, QWidget* parent);

    scene::Control& control() const { return control_; }

    // Copies the control onto the widget in two passes, so that when one handler hides the
    // focused button and shows others, the focus can move on to a button it just showed:
    // first everything but a loss of visibility or enabling, then those losses.
    void syncGains();
    void syncLosses();

    // Told whenever the widget gets the keyboard focus, with Qt's reason.
    std::function<void(Qt::FocusReason)> onFocusIn;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    scene::Control& control_;
    QPalette standard_;
    scene::Colour face_ = 0;
};

}  // namespace velquo::shell
