/*
 * Tracks the button with the keyboard focus as a pointer into the form's own controls, so the form
 * must outlive the ring. The constructor fixes the button order, step and take move the holder,
 * and settle compares each enabled flag with the one it saved last. Skipping settle after an event
 * leaves a switched-on button unnoticed.
 */
#include "scene/focus_ring.h"

#include <algorithm>

namespace velquo::scene {

FocusRing::FocusRing(Form& form) {
    for (Control* c : form.tabOrder()) {
        if (c->kind == Kind::CommandButton)
            order_.push_back(c);
    }
    for (const Control* c : order_) wasEnabled_.push_back(c->enabled);
    const auto first =
        std::find_if(order_.begin(), order_.end(), [](const Control* c) { return canHold(*c); });
    holder_ = first == order_.end() ? nullptr : *first;
}

bool FocusRing::step(FocusStep direction, PastTheEnd pastTheEnd) {
    const auto n = static_cast<std::ptrdiff_t>(order_.size());
    const auto at = std::find(order_.begin(), order_.end(), holder_);
    // From nowhere, Tab starts at the first button and Shift+Tab at the last.
    std::ptrdiff_t i =
        at == order_.end() ? (direction == FocusStep::Next ? -1 : n) : at - order_.begin();
    const std::ptrdiff_t delta = direction == FocusStep::Next ? 1 : -1;
    // At most n moves, so the search ends even when no button can hold the focus.
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        i += delta;
        if (i < 0 || i >= n) {
            if (pastTheEnd == PastTheEnd::Leave)
                break;
            // Adding n first avoids a negative remainder: with n = 4, -1 becomes 3 and 4 becomes
            // 0.
            i = (i + n) % n;
        }
        if (canHold(*order_[static_cast<std::size_t>(i)])) {
            holder_ = order_[static_cast<std::size_t>(i)];
            return true;
        }
    }
    if (pastTheEnd == PastTheEnd::Leave) {
        holder_ = nullptr;
        return false;
    }
    return true;
}

void FocusRing::take(Control& button) {
    if (canHold(button) && std::find(order_.begin(), order_.end(), &button) != order_.end())
        holder_ = &button;
}

void FocusRing::settle() {
    if (holder_ && !canHold(*holder_))
        holder_ = nullptr;
    // The first switched-on button in tab order wins, since it fills holder_ for the later passes.
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const bool switchedOn = order_[i]->enabled && !wasEnabled_[i];
        if (switchedOn && !holder_ && canHold(*order_[i]))
            holder_ = order_[i];
        wasEnabled_[i] = order_[i]->enabled;
    }
}

}  // namespace velquo::scene
