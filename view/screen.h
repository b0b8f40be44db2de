#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "runtime/runtime.h"
#include "scene/focus_ring.h"
#include "view/box.h"
#include "view/readout.h"
#include "view/scene_snapshot.h"

namespace velquo::view {

// The primitives a front end gives the view: a window or a page with its button widgets, an
// accessible tree, and repaints. The view decides what they show; a front end only shows it.
class Backend {
  public:
    virtual ~Backend() = default;

    // A new load: a new window (or scene of the page) for `form`, with a widget for each of
    // its buttons, the focus on `focus` (or on no button), read as `readout`, drawn whole.
    virtual void open(scene::Form& form, const scene::Control* focus, const Readout& readout) = 0;
    // Every button widget takes its control's state as buttonLook() gives it.
    virtual void syncButtons() = 0;
    // The keyboard focus is on `holder` now, or on no button.
    virtual void showFocus(const scene::Control* holder) = 0;
    // What a screen reader can read changed from `was` to `is`.
    virtual void readoutChanged(const Readout& was, const Readout& is) = 0;
    // The boxes of the scene whose picture changed; never empty.
    virtual void repaint(std::span<const Box> changed) = 0;
    // The last form is gone: the game has ended.
    virtual void ended() = 0;
};

// How a button widget shows its control: where, with which face, and whether it is shown and
// can be pressed.
struct ButtonLook {
    Box box;
    scene::Colour face = 0;
    bool visible = false;
    bool enabled = false;

    bool operator==(const ButtonLook&) const = default;
};
ButtonLook buttonLook(const scene::Control& button);

// The keys that move the keyboard focus. Tab and Shift+Tab walk the buttons that can take it
// in TabIndex order, wrapping round, and with no button focused start at the first (or the
// last), or leave where the front end says so (a page). The arrow keys do the same while a
// button holds the focus, Right and Down forward, Left and Up back, wrapping round, as on the
// classic desktop where a row of buttons is walked with them; with no button focused they are
// not the game's, and a page keeps them for scrolling.
enum class FocusKey { Tab, ShiftTab, Left, Right, Up, Down };

// The game as the player sees and hears it on one front end: after every delivered event, a
// new load opens a new window, the buttons take their state from the scene, the focus
// settles, the screen reader hears what changed and the changed area is repainted, in that
// order, so the screen shows a state between two handlers, never one from inside a handler.
class Screen {
  public:
    // `pastTheEnd` says where Tab goes past the last button (and Shift+Tab before the first).
    Screen(runtime::Runtime& runtime, Backend& backend,
           scene::PastTheEnd pastTheEnd = scene::PastTheEnd::WrapRound);

    // After every delivered event (a tick, a click, a close), and after the first Show.
    void afterEvent();

    // A key that can move the focus; whether the game took it. A Tab that leaves is not the
    // game's: no button holds the focus then.
    bool focusKey(FocusKey key);
    // The pointer went down on `button`: it takes the focus if it can hold it.
    void take(scene::Control& button);

  private:
    void open();

    runtime::Runtime& runtime_;
    Backend& backend_;
    const scene::PastTheEnd pastTheEnd_;
    std::uint64_t shownLoad_ = 0;
    std::optional<scene::FocusRing> focus_;
    SceneSnapshot shown_;
    Readout read_;
};

}  // namespace velquo::view
