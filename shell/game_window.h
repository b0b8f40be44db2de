#pragma once

#include <QMargins>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "scene/form.h"
#include "shell/scene_button.h"
#include "view/readout.h"
#include "view/screen.h"

namespace velquo::shell {

// The form's one top-level window for one load: the painted scene with the buttons on it.
// A new one opens at every load; it never outlives its form.
class GameWindow final : public QWidget {
  public:
    struct Handlers {
        // A completed press, with its input event's timestamp where it came from one.
        std::function<void(scene::Control& button, std::optional<std::uint64_t> stamp)> click;
        std::function<void()> close;  // the user closed the window
        // The player pressed a button with the mouse, which gives it the focus it can hold.
        std::function<void(scene::Control& button)> take;
        // A key that can move the focus; whether the game took it.
        std::function<bool(view::FocusKey key)> focusKey;
        // What a screen reader can read in the window now.
        std::function<view::Readout()> readout;
    };

    GameWindow(scene::Form& form, Handlers handlers);
    ~GameWindow() override;

    // Shows the window in its normal state at the form's client size, its outer frame
    // (`frame` around the client area) centred on the screen, with the focus on `focus`.
    void open(const QMargins& frame, const scene::Control* focus);

    // Copies the buttons' state from the scene, without letting Qt move the focus on its own.
    void syncButtons();
    // Puts the keyboard focus on the widget of `holder`, or on no button.
    void showFocus(const scene::Control* holder);
    // Tells the screen reader what came and went since it was last told, when one listens.
    void announce(const view::Readout& now);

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
    // What a screen reader can read in the window now (view::readout).
    view::Readout readout() const { return handlers_.readout(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Tab and Shift+Tab, from any button or from the window itself when no button holds
    // the focus.
    bool focusNextPrevChild(bool next) override;
    // An arrow key with no button focused.
    void keyPressEvent(QKeyEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    void buttonFocused(SceneButton& b, Qt::FocusReason reason);
    QPoint centredFor(const QMargins& frame) const;
    void afterFirstFrame();

    scene::Form* form_;
    Handlers handlers_;
    bool framed_ = false;                      // a frame has been put on screen
    std::vector<SceneButton*> focusOrder_;     // TabIndex order
    const scene::Control* focused_ = nullptr;  // where the view put the focus
    // While the buttons are synced Qt moves the focus off a button it hides or disables on
    // its own; the view decides instead.
    bool syncing_ = false;
    // The frame assumed when the window was placed, until the desktop has told its own.
    QMargins assumedFrame_;
    bool settled_ = false;
};

}  // namespace velquo::shell
