/*
 * Carries the state of the running game to a Backend after each event, and moves the keyboard
 * focus between events. The focus ring, the snapshot and the last readout belong to one load, so
 * afterEvent() goes to open() when the load count changes, before it compares anything with them.
 * Until the first open, and after the game ends, there is no ring, and focusKey() and take() do
 * nothing.
 */
#include "view/screen.h"

#include "view/looks.h"

namespace velquo::view {

ButtonLook buttonLook(const scene::Control& button) {
    return {pixelBox(button), buttonFace(button), button.visible, button.enabled};
}

Screen::Screen(runtime::Runtime& runtime, Backend& backend, scene::PastTheEnd pastTheEnd)
    : runtime_(runtime), backend_(backend), pastTheEnd_(pastTheEnd) {}

void Screen::afterEvent() {
    if (runtime_.finished()) {
        focus_.reset();
        backend_.ended();
        return;
    }
    // A new load is shown whole, because comparing its controls with the old load's snapshot would
    // be meaningless.
    if (!focus_ || runtime_.loadCount() != shownLoad_) {
        open();
        return;
    }
    const scene::Form& form = runtime_.form();
    backend_.syncButtons();
    focus_->settle();
    backend_.showFocus(focus_->holder());
    Readout now = readout(runtime_);
    if (now != read_) {
        backend_.readoutChanged(read_, now);
        read_ = std::move(now);
    }
    SceneSnapshot drawn(form);
    // The comparison needs the old snapshot, so `shown_` is replaced after it.
    const std::vector<Box> changed = SceneSnapshot::changedBoxes(shown_, drawn);
    shown_ = std::move(drawn);
    if (!changed.empty())
        backend_.repaint(changed);
}

void Screen::open() {
    shownLoad_ = runtime_.loadCount();
    scene::Form& form = runtime_.form();
    focus_.emplace(form);
    shown_ = SceneSnapshot(form);
    backend_.open(form, focus_->holder(), readout(runtime_));
    // The screen reader has been told nothing of the new window yet: the first event after it
    // opens tells it all it can read.
    read_ = {};
}

bool Screen::focusKey(FocusKey key) {
    if (!focus_)
        return false;
    // Arrow keys need a holder to start from and wrap round whatever `pastTheEnd_` says; that
    // setting governs Tab and Shift+Tab.
    const bool arrow = key != FocusKey::Tab && key != FocusKey::ShiftTab;
    if (arrow && !focus_->holder())
        return false;
    const bool forward = key == FocusKey::Tab || key == FocusKey::Right || key == FocusKey::Down;
    if (!focus_->step(forward ? scene::FocusStep::Next : scene::FocusStep::Previous,
                      arrow ? scene::PastTheEnd::WrapRound : pastTheEnd_)) {
        return false;
    }
    backend_.showFocus(focus_->holder());
    return true;
}

void Screen::take(scene::Control& button) {
    if (!focus_)
        return;
    focus_->take(button);
    backend_.showFocus(focus_->holder());
}

}  // namespace velquo::view
