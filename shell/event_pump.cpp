#include "shell/event_pump.h"

#include <QGuiApplication>
#include <algorithm>
#include <utility>

#include "shell/pixels.h"

namespace velquo::shell {

namespace {

// How far ahead of a tick the loop wakes to take in what the display server has queued, so
// that the round trip is over by the time the tick is due: a few times the round trip on a
// local server, and under the millisecond that the server's stamps count in.
constexpr std::int64_t kLeadUs = 500;

// Platforms whose input events are stamped by the display server's clock; elsewhere (the
// offscreen platform of the tests) the stamps are made up, and a press counts from its
// arrival.
bool platformStampsInput() {
    const QString platform = QGuiApplication::platformName();
    return platform == "xcb" || platform == "wayland" || platform == "windows";
}

}  // namespace

EventPump::EventPump(runtime::Runtime& runtime)
    : runtime_(runtime),
      wake_([this] {
          if (!deliverDueTicks())
              arm();
      }),
      stampsUsable_(platformStampsInput()),
      intake_(
          stampsUsable_,
          {[this](std::uint32_t serverTimeMs) { inputs_.placeUs(serverTimeMs, runtime_.nowUs()); },
           [this](std::span<const std::int64_t> clocksUs, std::int64_t atUs) {
               inputs_.tie(clocksUs, atUs);
           },
           [this] { return runtime_.nowUs(); },
           [this](std::uint32_t stampMs, std::function<void()> handOn) {
               // Every input event also ties the display server's clock a little closer
               // to ours.
               held_.hold(inputs_.placeUs(stampMs, runtime_.nowUs()), std::move(handOn));
           },
           [this] {
               if (held_.deliverHeld(runtime_, [this] { afterEvent(); }) > 0)
                   afterEvent();
           }}),
      screen_(runtime, *this) {}

EventPump::~EventPump() {
    delete window_.data();
    delete retired_.data();
}

void EventPump::start() {
    runtime_.show();
    afterEvent();
}

bool EventPump::deliverDueTicks() {
    const std::optional<std::int64_t> due = runtime_.nextDueUs();
    int ticks = 0;
    if (due && *due <= held_.coveredUs()) {
        // The wake-up ahead of this tick took in every press made before it.
        ticks = held_.deliverCovered(runtime_);
    } else {
        const std::int64_t lead =
            due ? std::clamp(*due - runtime_.nowUs(), std::int64_t{0}, kLeadUs) : 0;
        ticks = held_.wake(
            runtime_, [this] { intake_.takeIn(); }, [this] { afterEvent(); }, lead);
    }
    if (runtime_.finished())
        return true;  // a press ended the game; its afterEvent has run
    if (ticks == 0)
        return false;
    afterEvent();
    return true;
}

void EventPump::click(scene::Control& button, std::optional<std::uint64_t> stamp) {
    std::optional<std::int64_t> at;
    if (stamp && stampsUsable_)
        at = inputs_.placeUs(static_cast<std::uint32_t>(*stamp), runtime_.nowUs());
    runtime_.click(button, at);
    afterEvent();
}

void EventPump::close() {
    runtime_.requestClose();
    afterEvent();
}

void EventPump::afterEvent() {
    screen_.afterEvent();
    if (!runtime_.finished())
        arm();
}

void EventPump::open(scene::Form& form, const scene::Control* focus, const view::Readout&) {
    retireWindow();
    window_ = new GameWindow(
        form, {[this](scene::Control& b, std::optional<std::uint64_t> stamp) { click(b, stamp); },
               [this] { close(); }, [this](scene::Control& b) { screen_.take(b); },
               [this](view::FocusKey key) { return screen_.focusKey(key); },
               [this] { return view::readout(runtime_); }});
    window_->open(frame_, focus);
}

void EventPump::syncButtons() {
    window_->syncButtons();
}

void EventPump::showFocus(const scene::Control* holder) {
    window_->showFocus(holder);
}

void EventPump::readoutChanged(const view::Readout&, const view::Readout& is) {
    window_->announce(is);
}

void EventPump::repaint(std::span<const view::Box> changed) {
    // Painted here and now, not queued: the next tick may be due in 10 ms.
    window_->repaint(toQRegion(changed));
}

void EventPump::ended() {
    wake_.stop();
    retireWindow();
    emit finished();
}

void EventPump::retireWindow() {
    if (!window_)
        return;
    if (window_->isVisible())
        frame_ = window_->frameMargins();
    // Its form is gone or going; the click or close that got us here may still be running
    // inside one of its widgets. It is deleted at the next retirement: a screen reader reads
    // what it was told of the window's going (its buttons hidden, the focus leaving them)
    // some time after, and an object already destroyed is an error to it.
    window_->detach();
    if (retired_)
        retired_->deleteLater();
    retired_ = window_;
    window_ = nullptr;
}

void EventPump::arm() {
    const auto due = runtime_.nextDueUs();
    if (!due) {
        wake_.stop();
        return;
    }
    // Ahead of a tick by the round trip's lead, then at the tick itself.
    const std::int64_t ahead = *due <= held_.coveredUs() ? 0 : kLeadUs;
    wake_.in(*due - ahead - runtime_.nowUs());
}

}  // namespace velquo::shell
