#pragma once

#include <time.h>

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct xcb_connection_t;
struct wl_display;

namespace velquo::shell {

// Takes in the player's input with its display server's own stamps and holds it, so that the
// loop hands each press on at its moment on the game's time line (runtime::InputQueue):
// every button and key going down or up, every pointer move, is stopped on its way to the
// game's window, before Qt routes it to a widget, and sent on to that window later, when
// every tick due by its stamp has run. Qt then routes it by the buttons and the focus as
// they were at the stamp: a press made during a stop, just after the tick that enabled Go,
// reaches Go, though at the wake-up Go was still greyed and Qt would have dropped it.
//
// At a wake-up a round trip on the display connection takes in every event the server has
// already sent: the server answers in order, so every event it sent before the answer is
// ahead of it in the connection. On X11 the answer is the notice of a change the game makes
// to a property of a window of its own, and it carries the server's time: each one that
// arrives promptly ties the server's clock to the game's, so even a first press, made before
// the player's hand gave any other stamp, counts from its own moment. On Wayland the answer
// is a sync callback, and the clocks are tied by reading the compositor's clocks beside the
// game's: the one it names through presentation-time first.
class InputIntake final : public QObject, public QAbstractNativeEventFilter {
  public:
    struct Sink {
        // The X server's time in each answer, in milliseconds, as it arrives.
        std::function<void(std::uint32_t serverTimeMs)> serverTime;
        // The clocks a Wayland compositor's stamps may count in milliseconds, the likeliest
        // first, read at the game's moment `atUs`.
        std::function<void(std::span<const std::int64_t> clocksUs, std::int64_t atUs)>
            compositorNow;
        // The game's clock.
        std::function<std::int64_t()> gameNow;
        // An input event taken in, with its stamp, and what hands it on to its window.
        std::function<void(std::uint32_t stampMs, std::function<void()> handOn)> hold;
        // An input came while the loop was between wake-ups: what is held goes on now.
        std::function<void()> handOnHeld;
    };

    // Holds nothing on a platform whose input carries no stamps of a display server (the
    // tests' offscreen one): there an input is the moment it arrives, as Qt delivers it.
    InputIntake(bool stampsUsable, Sink sink);
    ~InputIntake() override;
    InputIntake(const InputIntake&) = delete;
    InputIntake& operator=(const InputIntake&) = delete;

    // Returns once every input event the server had sent by now is held, or after a second
    // if the server does not answer.
    void takeIn();

  private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void tieToTheCompositor();

    Sink sink_;
    const bool holds_;
    bool takingIn_ = false;
    const QEvent* handingOn_ = nullptr;  // the held event on its way to its window now
    xcb_connection_t* xcb_ = nullptr;
    std::uint32_t markWindow_ = 0;  // an input-only window whose property is changed
    std::uint32_t markAtom_ = 0;
    std::uint32_t sent_ = 0;
    std::uint32_t answered_ = 0;
    wl_display* wayland_ = nullptr;
    std::vector<clockid_t> stampClocks_;
};

}  // namespace velquo::shell
