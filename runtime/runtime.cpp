#include "runtime/runtime.h"

#include <cassert>

namespace velquo::runtime {

using scene::Control;
using scene::Kind;

Runtime::Runtime(const Clock& clock, FormFactory buildForm)
    : clock_(clock), buildForm_(std::move(buildForm)) {}

Runtime::~Runtime() = default;

void Runtime::bind(std::vector<Binding> bindings) {
    bindings_ = std::move(bindings);
}

void Runtime::show() {
    if (form_)
        return;
    form_ = buildForm_();
    ++loads_;
    const std::int64_t now = clock_.nowMs();
    for (Control& c : form_->controls()) {
        if (c.kind != Kind::Timer)
            continue;
        c.nextDueMs.reset();
        if (c.enabled && c.interval > 0)
            c.nextDueMs = now + c.interval;
    }
}

void Runtime::unload() {
    if (!form_)
        return;
    for (Control& c : form_->controls()) {
        if (c.kind != Kind::Timer)
            continue;
        c.enabled = false;
        c.nextDueMs.reset();
    }
    if (depth_ > 0) {
        retired_.push_back(std::move(form_));
    } else {
        form_.reset();
    }
}

void Runtime::setEnabled(Control& timer, bool enabled) {
    assert(timer.kind == Kind::Timer);
    if (!enabled) {
        timer.enabled = false;
        timer.nextDueMs.reset();
        return;
    }
    if (timer.enabled)
        return;  // a running timer keeps its phase
    timer.enabled = true;
    // An Interval recorded while the timer was stopped takes effect here.
    if (timer.interval > 0)
        timer.nextDueMs = clock_.nowMs() + timer.interval;
}

std::optional<std::int64_t> Runtime::nextDueMs() const {
    if (!form_)
        return std::nullopt;
    std::optional<std::int64_t> best;
    for (const Control& c : form_->controls()) {
        if (c.kind == Kind::Timer && c.nextDueMs && (!best || *c.nextDueMs < *best))
            best = c.nextDueMs;
    }
    return best;
}

bool Runtime::deliverNextTick() {
    if (!form_)
        return false;
    Control* due = nullptr;
    // Ties go to the timer stored first in the layout.
    for (Control& c : form_->controls()) {
        if (c.kind == Kind::Timer && c.nextDueMs && (!due || *c.nextDueMs < *due->nextDueMs)) {
            due = &c;
        }
    }
    const std::int64_t now = clock_.nowMs();
    if (!due || *due->nextDueMs > now)
        return false;

    // The next tick is due one Interval after this one was due, so the pace never drifts.
    const std::int64_t was = *due->nextDueMs;
    const std::int64_t behind = (now - was) / due->interval;
    due->nextDueMs = was + (behind + 1) * due->interval;
    merged_ += static_cast<std::uint64_t>(behind);

    // The handler may disable its own timer or unload the form; `due` is not touched after.
    if (const auto* handler = handlerFor(*due, Event::Timer))
        run(*handler);
    return true;
}

Delivery Runtime::click(std::string_view buttonName) {
    if (!form_)
        return Delivery::Dropped;
    Control* button = form_->find(buttonName);
    return button ? click(*button) : Delivery::Dropped;
}

Delivery Runtime::click(Control& button) {
    if (!form_ || button.kind != Kind::CommandButton || !button.visible || !button.enabled) {
        return Delivery::Dropped;
    }
    const auto* handler = handlerFor(button, Event::Click);
    if (!handler)
        return Delivery::Dropped;
    run(*handler);
    return Delivery::Delivered;
}

void Runtime::requestClose() {
    unload();
}

const std::function<void()>* Runtime::handlerFor(const Control& c, Event e) const {
    if (c.index >= 0)
        return nullptr;  // no array element has an event
    for (const Binding& b : bindings_) {
        if (b.event == e && b.control == c.name)
            return &b.handler;
    }
    return nullptr;
}

void Runtime::run(const std::function<void()>& handler) {
    ++depth_;
    handler();
    --depth_;
    if (depth_ == 0)
        retired_.clear();
}

}  // namespace velquo::runtime
