#include "shell/input_intake.h"

#include <time.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "presentation-time-client.h"

#include <qpa/qplatformnativeinterface.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QPointer>
#include <cstdlib>
#include <memory>

namespace velquo::shell {

namespace {

constexpr char kMarkName[] = "_VELQUO_INPUT_TAKEN_IN";
constexpr qint64 kAnswerWaitMs = 1000;

// The clock the compositor names for presentation: weston stamps its input from it too.
// Asked on a queue of the game's own, so that nothing of Qt's is dispatched meanwhile.
std::optional<clockid_t> compositorClock(wl_display* display) {
    struct Found {
        wp_presentation* presentation = nullptr;
        std::optional<clockid_t> clock;
    } found;
    static const wl_registry_listener kGlobals{
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
           std::uint32_t) {
            auto* f = static_cast<Found*>(data);
            if (f->presentation || std::strcmp(interface, wp_presentation_interface.name) != 0)
                return;
            f->presentation = static_cast<wp_presentation*>(
                wl_registry_bind(registry, name, &wp_presentation_interface, 1));
            static const wp_presentation_listener kClock{
                [](void* data, wp_presentation*, std::uint32_t clock) {
                    static_cast<Found*>(data)->clock = static_cast<clockid_t>(clock);
                }};
            wp_presentation_add_listener(f->presentation, &kClock, f);
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* ours = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(ours), queue);
    wl_registry* registry = wl_display_get_registry(ours);
    wl_registry_add_listener(registry, &kGlobals, &found);
    wl_display_roundtrip_queue(display, queue);  // the globals
    if (found.presentation) {
        wl_display_roundtrip_queue(display, queue);  // the clock
        wp_presentation_destroy(found.presentation);
    }
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(ours);
    wl_event_queue_destroy(queue);
    return found.clock;
}

std::optional<std::int64_t> readUs(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0)
        return std::nullopt;
    return std::int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

}  // namespace

InputIntake::InputIntake(bool stampsUsable, Sink sink)
    : sink_(std::move(sink)), holds_(stampsUsable) {
    if (holds_)
        qApp->installEventFilter(this);
    const QString platform = QGuiApplication::platformName();
    if (platform == "xcb") {
        const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_ = x11 ? x11->connection() : nullptr;
        if (!xcb_)
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data;
        markWindow_ = xcb_generate_id(xcb_);
        const std::uint32_t noticed = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(xcb_, XCB_COPY_FROM_PARENT, markWindow_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &noticed);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            xcb_, xcb_intern_atom(xcb_, 0, sizeof kMarkName - 1, kMarkName), nullptr);
        if (!atom) {
            xcb_ = nullptr;
            return;
        }
        markAtom_ = atom->atom;
        std::free(atom);
        qApp->installNativeEventFilter(this);
    } else if (platform == "wayland") {
        wayland_ = static_cast<wl_display*>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
        // Its stamps are most likely on the clock it names, else on one of the two a
        // compositor reads: the first press tells which (runtime::InputTimeline::tie).
        if (const std::optional<clockid_t> named =
                wayland_ ? compositorClock(wayland_) : std::nullopt)
            stampClocks_.push_back(*named);
        for (const clockid_t usual : {CLOCK_MONOTONIC, CLOCK_REALTIME}) {
            if (std::ranges::find(stampClocks_, usual) == stampClocks_.end())
                stampClocks_.push_back(usual);
        }
        tieToTheCompositor();
    }
}

InputIntake::~InputIntake() {
    if (holds_)
        qApp->removeEventFilter(this);
    if (!xcb_)
        return;
    qApp->removeNativeEventFilter(this);
    xcb_destroy_window(xcb_, markWindow_);
    xcb_flush(xcb_);
}

void InputIntake::takeIn() {
    if (wayland_) {
        // Qt reads and dispatches the default queue on this thread: the round trip hands every
        // input event ahead of the answer to Qt, which queues them for the widgets.
        wl_display_roundtrip(wayland_);
        // Tied afresh at every wake-up, so that the two clocks never drift apart.
        tieToTheCompositor();
    } else if (xcb_) {
        ++sent_;
        xcb_change_property(xcb_, XCB_PROP_MODE_REPLACE, markWindow_, markAtom_, XCB_ATOM_INTEGER,
                            32, 1, &sent_);
        xcb_flush(xcb_);
        // The game's own wake-up is a socket notifier: it must not run inside its own intake.
        QElapsedTimer waited;
        waited.start();
        while (answered_ != sent_ && waited.elapsed() < kAnswerWaitMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                            QEventLoop::WaitForMoreEvents);
        }
    } else {
        return;
    }
    // The input the server's events turned into reaches the filter here, and is held.
    takingIn_ = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    takingIn_ = false;
}

void InputIntake::tieToTheCompositor() {
    // The game's clock read on both sides: a reading that the scheduler cut in two (a busy
    // machine takes the thread away for milliseconds) ties nothing.
    constexpr std::int64_t kTieSpanUs = 200;
    const std::int64_t before = sink_.gameNow();
    std::vector<std::int64_t> readings;
    for (const clockid_t clock : stampClocks_) {
        if (const std::optional<std::int64_t> now = readUs(clock))
            readings.push_back(*now);
    }
    const std::int64_t after = sink_.gameNow();
    if (!readings.empty() && after - before <= kTieSpanUs)
        sink_.compositorNow(readings, before + (after - before) / 2);
}

bool InputIntake::eventFilter(QObject* watched, QEvent* event) {
    // Stopped where the platform hands it to the window, before Qt picks the widget under the
    // pointer or with the focus; the widgets' own copies, and the held one sent on, pass.
    if (!event->isInputEvent() || !watched->isWindowType() || event == handingOn_)
        return false;
    const auto stamp = static_cast<std::uint32_t>(static_cast<QInputEvent*>(event)->timestamp());
    std::shared_ptr<QEvent> held(event->clone());
    sink_.hold(stamp, [this, window = QPointer<QObject>(watched), held] {
        // A window retired since (the game ended, or a new load opened its own) takes it as
        // a hidden window takes any input: it goes nowhere.
        if (!window)
            return;
        const QEvent* was = handingOn_;
        handingOn_ = held.get();
        QCoreApplication::sendEvent(window, held.get());
        handingOn_ = was;
    });
    if (!takingIn_)
        sink_.handOnHeld();
    return true;
}

bool InputIntake::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* mark = static_cast<const xcb_property_notify_event_t*>(message);
    if (mark->window != markWindow_ || mark->atom != markAtom_)
        return false;
    ++answered_;
    sink_.serverTime(mark->time);
    return true;
}

}  // namespace velquo::shell
