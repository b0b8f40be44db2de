#pragma once

#include <QMargins>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "scene/focus_ring.h"
#include "scene/form.h"
#include "shell/scene_button.h"
#include "shell/scene_layer.h"
#include "shell/scene_painter.h"

namespace velquo::shell {

// The form's one top-level window for one load: the painted scene with the buttons on it.
// A new one opens at every load; it never outlives its form.
class GameWindow final : public QWidget {
  public:
    struct Handlers {
        // A completed press, with its input event's timestamp where it came from one.
        std::function<void(scene::Control& button, std::optional<std::uint64_t> stamp)> click;
        std::function<void()> close;  // the user closed the window
        // Whether a label is in the middle of its blinking (game::blinking).
        std::function<bool(const scene::Control& label)> blinking;
    };

    GameWindow(scene::Form& form, Handlers handlers);

    // Shows the window in its normal state at the form's client size, its outer frame
    // (`frame` around the client area) centred on the screen, with the focus on the first
    // button in focus order that can take it.
    void open(const QMargins& frame);

    // Copies the buttons' state from the scene, then lets the focus follow what the handler
    // changed.
    void syncButtons();

    // The client height in twips; 0 while minimised, when the client area has no height.
    float scaleHeight() const;

    // The form is being unloaded: the window paints and delivers nothing more.
    void detach();

    // The frame the desktop put around the client area, once the window is shown.
    QMargins frameMargins() const;

    // The form it shows, or null once the form is being unloaded.
    const scene::Form* form() const { return form_; }
    // The widget of one of the form's buttons.
    SceneButton* button(const scene::Control& control) const;
    // Whether a label of the form is in the middle of its blinking.
    bool blinking(const scene::Control& label) const {
        return handlers_.blinking && handlers_.blinking(label);
    }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Tab and Shift+Tab, from any button or from the window itself when no button holds
    // the focus.
    bool focusNextPrevChild(bool next) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    void buttonFocused(SceneButton& b, Qt::FocusReason reason);
    void applyFocus();
    QPoint centredFor(const QMargins& frame) const;
    void afterFirstFrame();

    scene::Form* form_;
    Handlers handlers_;
    ScenePainter painter_;
    SceneLayer layer_;
    bool framed_ = false;                   // a frame has been put on screen
    std::vector<SceneButton*> focusOrder_;  // TabIndex order
    scene::FocusRing focus_;
    // While the buttons are synced Qt moves the focus off a button it hides or disables on
    // its own; the ring decides instead.
    bool syncing_ = false;
    // The frame assumed when the window was placed, until the desktop has told its own.
    QMargins assumedFrame_;
    bool settled_ = false;
};

}  // namespace velquo::shell
