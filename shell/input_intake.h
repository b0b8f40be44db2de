#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

struct xcb_connection_t;
struct wl_display;

namespace velquo::shell {

// Takes in every input event that the display server has already sent the game, through Qt's
// own delivery, before the loop catches up late ticks. After a stop or a starved stretch the
// wake-up and the queued presses are ready together, and whichever the loop met first used to
// win: a press then counted from the moment the game woke, not from its own.
//
// A round trip on the display connection settles it: the server answers in order, so every
// event it sent before the answer is ahead of it in the connection. On X11 the answer is the
// notice of a change the game makes to a property of a window of its own, and it carries the
// server's time: each one that arrives promptly ties the server's clock to the game's, so even
// a first press, made before the player's hand gave any other stamp, counts from its own
// moment. On Wayland the answer is a sync callback.
class InputIntake final : public QAbstractNativeEventFilter {
  public:
    // Nothing to take in on a platform without a display server (the tests' offscreen one).
    // `serverTime` hears the X server's time in each answer, in milliseconds, as it arrives.
    explicit InputIntake(std::function<void(std::uint32_t)> serverTime);
    ~InputIntake() override;
    InputIntake(const InputIntake&) = delete;
    InputIntake& operator=(const InputIntake&) = delete;

    // Returns once every input event the server had sent by now has been delivered to the
    // window, or after a second if the server does not answer.
    void takeIn();

  private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    std::function<void(std::uint32_t)> serverTime_;
    xcb_connection_t* xcb_ = nullptr;
    std::uint32_t markWindow_ = 0;  // an input-only window whose property is changed
    std::uint32_t markAtom_ = 0;
    std::uint32_t sent_ = 0;
    std::uint32_t answered_ = 0;
    wl_display* wayland_ = nullptr;
};

}  // namespace velquo::shell
