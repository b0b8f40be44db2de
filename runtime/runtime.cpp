#include "runtime/runtime.h"

#include <algorithm>
#include <string>

#include "scene/programmer_error.h"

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
    const std::int64_t now = nowUs();
    lineUs_ = now;
    form_ = buildForm_();
    ++loads_;
    timers_.clear();
    for (const Control& c : form_->controls()) {
        if (c.kind != Kind::Timer)
            continue;
        Timer& t = timers_.emplace_back(Timer{&c, c.startsEnabled, std::nullopt});
        if (t.running && c.interval > 0)
            t.dueUs = now + std::int64_t{c.interval} * 1000;
    }
}

void Runtime::unload() {
    if (!form_)
        return;
    timers_.clear();
    if (depth_ > 0) {
        retired_.push_back(std::move(form_));
    } else {
        form_.reset();
    }
}

Runtime::Timer& Runtime::timerOf(const Control& timer) {
    const auto it = std::find_if(timers_.begin(), timers_.end(),
                                 [&timer](const Timer& t) { return t.control == &timer; });
    if (it == timers_.end())
        scene::programmerError(timer.displayName() + " is not a timer of the loaded form");
    return *it;
}

const Runtime::Timer& Runtime::timerOf(const Control& timer) const {
    return const_cast<Runtime&>(*this).timerOf(timer);
}

void Runtime::setEnabled(const Control& timer, bool enabled) {
    Timer& t = timerOf(timer);
    if (!enabled) {
        t.running = false;
        t.dueUs.reset();
        return;
    }
    if (t.running)
        return;  // a running timer keeps its phase
    t.running = true;
    // An Interval recorded while the timer was stopped takes effect here.
    if (timer.interval > 0)
        t.dueUs = nowUs() + std::int64_t{timer.interval} * 1000;
}

bool Runtime::running(const Control& timer) const {
    return timerOf(timer).running;
}

std::optional<std::int64_t> Runtime::dueUs(const Control& timer) const {
    return timerOf(timer).dueUs;
}

Runtime::Timer* Runtime::earliestDue() {
    Timer* best = nullptr;
    // Ties go to the timer stored first in the layout.
    for (Timer& t : timers_) {
        if (t.dueUs && (!best || *t.dueUs < *best->dueUs))
            best = &t;
    }
    return best;
}

std::optional<std::int64_t> Runtime::nextDueUs() const {
    const Timer* t = const_cast<Runtime&>(*this).earliestDue();
    return t ? t->dueUs : std::nullopt;
}

bool Runtime::deliverNextTick() {
    const std::int64_t now = clock_.nowUs();
    Timer* due = earliestDue();
    if (!due || *due->dueUs > now)
        return false;
    deliverTick(*due, now);
    return true;
}

int Runtime::catchUp() {
    return catchUpTo(clock_.nowUs());
}

int Runtime::catchUp(std::int64_t untilUs) {
    return catchUpTo(std::min(untilUs, clock_.nowUs()));
}

int Runtime::catchUpTo(std::int64_t untilUs) {
    int delivered = 0;
    for (Timer* due = earliestDue(); due && *due->dueUs <= untilUs; due = earliestDue()) {
        deliverTick(*due, untilUs);
        ++delivered;
    }
    return delivered;
}

void Runtime::deliverTick(Timer& due, std::int64_t nowUs) {
    if (nowUs - *due.dueUs > kCatchUpBoundUs) {
        const std::int64_t gap = nowUs - *due.dueUs;
        for (Timer& t : timers_) {
            if (t.dueUs)
                *t.dueUs += gap;
        }
        ++gaps_;
        skippedUs_ += gap;
    }
    // The next tick is due one Interval after this one was due, so the pace never drifts.
    if (due.control->interval <= 0)
        scene::programmerError(due.control->displayName() + " runs with an Interval of " +
                               std::to_string(due.control->interval));
    const std::int64_t at = *due.dueUs;
    *due.dueUs += std::int64_t{due.control->interval} * 1000;
    // The handler may disable its own timer or unload the form; `due` is not touched after.
    if (const Binding* b = bindingFor(*due.control, Event::Timer))
        run(*b, at);
    else
        lineUs_ = at;
}

Delivery Runtime::click(std::string_view buttonName, std::optional<std::int64_t> atUs) {
    if (!form_)
        return Delivery::Dropped;
    return click(form()(buttonName), atUs);
}

Delivery Runtime::click(Control& button, std::optional<std::int64_t> atUs) {
    if (!form_)
        return Delivery::Dropped;
    const std::int64_t now = clock_.nowUs();
    // A press can neither come before what the player already saw happen, nor after now.
    const std::int64_t at = std::clamp(atUs.value_or(now), std::min(lineUs_, now), now);
    const std::uint64_t load = loads_;
    catchUpTo(at);
    // A tick on the way may have ended the load the button belonged to.
    if (!form_ || loads_ != load || button.kind != Kind::CommandButton || !button.visible ||
        !button.enabled) {
        return Delivery::Dropped;
    }
    const Binding* b = bindingFor(button, Event::Click);
    if (!b)
        return Delivery::Dropped;
    run(*b, at);
    return Delivery::Delivered;
}

void Runtime::requestClose() {
    unload();
}

const Binding* Runtime::bindingFor(const Control& c, Event e) const {
    if (c.index >= 0)
        return nullptr;  // no array element has an event
    for (const Binding& b : bindings_) {
        if (b.event == e && b.control == c.name)
            return &b;
    }
    return nullptr;
}

void Runtime::run(const Binding& binding, std::int64_t atUs) {
    lineUs_ = atUs;
    if (observer_)
        observer_({binding, atUs, loads_});
    // Kept balanced even if a handler throws, so the runtime still knows it is between
    // handlers and a form retired by the handler is released.
    struct Depth {
        Runtime& rt;
        explicit Depth(Runtime& r) : rt(r) { ++rt.depth_; }
        ~Depth() {
            if (--rt.depth_ == 0)
                rt.retired_.clear();
        }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
    } depth(*this);
    binding.handler();
}

}  // namespace velquo::runtime
