#include "view/key_rule.h"

namespace velquo::view {

void KeyRule::trustTheFrontEnd(Key key, bool shortcutHeld) {
    // Space or Enter with no modifier held, as the front end says: a modifier still down
    // here had its release go elsewhere, or come under another key's name (a browser's
    // driver may press the logo key as Alt and release it as Meta).
    if (!shortcutHeld && (key == Key::Space || key == Key::Enter)) {
        setDown(Key::Ctrl, false);
        setDown(Key::Alt, false);
        setDown(Key::Meta, false);
    }
}

KeyVerdict KeyRule::down(Key key, bool shortcutHeld, bool repeat) {
    trustTheFrontEnd(key, shortcutHeld);
    if (repeat || isDown(key))
        return KeyVerdict::Nothing;
    setDown(key, true);
    switch (key) {
        case Key::Ctrl:
        case Key::Alt:
        case Key::Meta:
            // A modifier joining a held Space makes a shortcut of it: the button comes up.
            armed_ = false;
            return KeyVerdict::Nothing;
        case Key::Space:
            armed_ = !shortcutHeld && !shortcut();
            return KeyVerdict::Nothing;
        case Key::Enter:
            return shortcutHeld || shortcut() ? KeyVerdict::Nothing : KeyVerdict::Click;
    }
    return KeyVerdict::Nothing;
}

KeyVerdict KeyRule::up(Key key, bool shortcutHeld, bool repeat) {
    trustTheFrontEnd(key, shortcutHeld);
    if (repeat || !isDown(key))
        return KeyVerdict::Nothing;
    setDown(key, false);
    if (key != Key::Space || !armed_)
        return KeyVerdict::Nothing;
    armed_ = false;
    return shortcutHeld ? KeyVerdict::Nothing : KeyVerdict::Click;
}

void KeyRule::focusLost() {
    down_.reset();
    armed_ = false;
}

void KeyRule::focusGained(std::span<const Key> held) {
    focusLost();
    for (const Key key : held) setDown(key, true);
}

}  // namespace velquo::view
