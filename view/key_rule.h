#pragma once

#include <bitset>
#include <span>

namespace velquo::view {

// The keys the game's buttons answer to, and the ones that turn them into a shortcut.
enum class Key { Space, Enter, Ctrl, Alt, Meta };

// What a key event does to the button that holds the focus.
enum class KeyVerdict {
    Nothing,
    Click,
};

// One keyboard for both front ends: what each key going down or up makes of the focused
// button. Space presses the button down and clicks at its release; Enter clicks at once.
// Ctrl, Alt or the logo key held at any point of a press make it a shortcut, never a press
// of the game's (Alt+Enter is the desktop's): a Space already down when one of them goes
// down comes up again unclicked. One press of the player's is at most one click: a key that
// goes down while it is already down is the keyboard repeating it, and a key that comes up
// without the game having seen it go down was pressed somewhere else.
class KeyRule {
  public:
    // `shortcutHeld`: the front end's own word that Ctrl, Alt or Meta is down with the event
    // (a modifier pressed before the window had the focus shows only there); its word that
    // none is, with Space or Enter, lets go a modifier whose release the rule missed.
    // `repeat`: the platform marked the event as a repeat of a held key.
    KeyVerdict down(Key key, bool shortcutHeld, bool repeat = false);
    KeyVerdict up(Key key, bool shortcutHeld, bool repeat = false);

    // Whether the focused button shows pressed: a Space press that will click at its release.
    bool pressedLook() const { return armed_; }

    // The press under way lost its button (the focus moved on, or the button went away).
    // Keys that are down stay down: their repeats and release still make nothing.
    void buttonLost() { armed_ = false; }

    // The keyboard went to another window: what happens there is not the game's.
    void focusLost();
    // The keyboard came back with `held` down, as the real keyboard says: each is down
    // already, so its repeats and its release make nothing.
    void focusGained(std::span<const Key> held);

  private:
    void trustTheFrontEnd(Key key, bool shortcutHeld);
    bool isDown(Key key) const { return down_[static_cast<std::size_t>(key)]; }
    void setDown(Key key, bool down) { down_[static_cast<std::size_t>(key)] = down; }
    bool shortcut() const { return isDown(Key::Ctrl) || isDown(Key::Alt) || isDown(Key::Meta); }

    std::bitset<5> down_;
    bool armed_ = false;
};

}  // namespace velquo::view
