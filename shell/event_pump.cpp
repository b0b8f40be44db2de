#include "shell/event_pump.h"

#include <algorithm>

namespace velquo::shell {

EventPump::EventPump(runtime::Runtime& runtime) : runtime_(runtime) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    // The wait counts whole milliseconds, so a timeout can come just before the tick is due.
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!deliverDueTicks())
            arm();
    });
}

EventPump::~EventPump() {
    delete window_.data();
}

void EventPump::start() {
    runtime_.show();
    afterEvent();
}

bool EventPump::deliverDueTicks() {
    if (runtime_.catchUp() == 0)
        return false;
    afterEvent();
    return true;
}

void EventPump::click(scene::Control& button) {
    runtime_.click(button);
    afterEvent();
}

void EventPump::close() {
    runtime_.requestClose();
    afterEvent();
}

void EventPump::afterEvent() {
    if (runtime_.finished()) {
        timer_.stop();
        retireWindow();
        emit finished();
        return;
    }
    if (!window_ || runtime_.loadCount() != shownLoad_) {
        openWindow();
    } else {
        window_->syncButtons();
        SceneSnapshot now(runtime_.form());
        const QRegion changed = SceneSnapshot::changedRegion(shown_, now);
        shown_ = std::move(now);
        // Painted here and now, not queued: the next tick may be due in 10 ms.
        if (!changed.isEmpty())
            window_->repaint(changed);
    }
    arm();
}

void EventPump::openWindow() {
    retireWindow();
    shownLoad_ = runtime_.loadCount();
    window_ = new GameWindow(runtime_.form(),
                             {[this](scene::Control& b) { click(b); }, [this] { close(); }});
    shown_ = SceneSnapshot(runtime_.form());
    window_->open(frame_);
}

void EventPump::retireWindow() {
    if (!window_)
        return;
    if (window_->isVisible())
        frame_ = window_->frameMargins();
    // Its form is gone or going; the click or close that got us here may still be running
    // inside one of its widgets, so it is deleted once control is back in the event loop.
    window_->detach();
    window_->deleteLater();
    window_ = nullptr;
}

void EventPump::arm() {
    const auto due = runtime_.nextDueUs();
    if (!due) {
        timer_.stop();
        return;
    }
    const std::int64_t waitUs = std::max<std::int64_t>(0, *due - runtime_.nowUs());
    timer_.start(static_cast<int>((waitUs + 999) / 1000));
}

}  // namespace velquo::shell
