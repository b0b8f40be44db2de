#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/clock.h"
#include "scene/form.h"

namespace velquo::runtime {

enum class Event { Click, Timer };

// One (control, event) -> handler pair. The game hands the runtime its table of these.
struct Binding {
    std::string control;
    Event event;
    std::function<void()> handler;
};

// One event about to be handed to its handler: which binding runs, at which moment of the
// game's time line, and in which load of the form.
struct Delivered {
    const Binding& binding;
    std::int64_t atUs;
    std::uint64_t load;
};
using DeliveryObserver = std::function<void(const Delivered&)>;

using FormFactory = std::function<std::unique_ptr<scene::Form>()>;

enum class Delivery { Delivered, Dropped };

// The event loop's core: loads and unloads the form, keeps its twelve timers, and delivers
// ticks and clicks one at a time on one time line. It knows nothing of the game; the shell
// (or a test) drives it by asking when the next tick is due and calling deliverNextTick()
// from that moment on.
//
// Every event has its own moment: a tick the moment it was due, a click the moment of the
// press. While a handler runs, that moment is the runtime's time (nowUs), so how late the
// host got round to an event never shows in what the handler does. Ticks that came due while
// the host was busy are all delivered, one by one in due order, before anything later.
class Runtime {
  public:
    // The longest the host may fall behind and have every late tick caught up. A player's
    // game lasts seconds and nothing a player does to a window stalls it for more than a
    // fraction of one; a gap this long means the machine slept or a debugger held the
    // program. Then the time line resumes from now with every timer keeping its phase, as if
    // the gap had not been, and the gap is counted.
    static constexpr std::int64_t kCatchUpBoundUs = 5'000'000;

    Runtime(const Clock& clock, FormFactory buildForm);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    void bind(std::vector<Binding> bindings);
    // Sees every delivery just before its handler runs.
    void observe(DeliveryObserver observer) { observer_ = std::move(observer); }

    // Loads the form if it is not loaded and starts the timers enabled at design. Callable
    // from inside a handler; the handler goes on running after it returns.
    void show();
    // Stops every timer and discards the controls. Callable from inside a handler.
    void unload();

    bool loaded() const { return form_ != nullptr; }
    // The loaded form. Only valid while loaded().
    scene::Form& form() { return *form_; }
    const scene::Form& form() const { return *form_; }
    // Counts loads, so that a caller can tell a fresh form from the one it saw before.
    std::uint64_t loadCount() const { return loads_; }

    // Timer rules: enabling a running timer changes nothing; enabling a stopped one makes its
    // first tick due one Interval after the runtime's time; disabling drops any tick already
    // due. Only the runtime starts and stops a timer. A running timer whose Interval was set
    // to 0 would be due for ever at the same moment: its next tick stops the program.
    void setEnabled(const scene::Control& timer, bool enabled);
    void setEnabled(std::string_view timerName, bool enabled) {
        setEnabled(form()(timerName), enabled);
    }
    bool running(const scene::Control& timer) const;
    bool running(std::string_view timerName) const { return running(form()(timerName)); }
    // When the timer's next tick is due, if it runs.
    std::optional<std::int64_t> dueUs(const scene::Control& timer) const;

    // The moment of the event being delivered while a handler runs; the clock's time outside.
    std::int64_t nowUs() const { return depth_ > 0 ? lineUs_ : clock_.nowUs(); }
    std::int64_t nowMs() const { return nowUs() / 1000; }

    // The earliest moment a tick is due, if any timer runs.
    std::optional<std::int64_t> nextDueUs() const;
    // Delivers the one tick with the earliest due time if it is due by the clock.
    bool deliverNextTick();
    // Delivers every tick due by the clock's time, one at a time in due order; returns how
    // many it delivered.
    int catchUp();
    // The same, but only the ticks due by `untilUs` (never past the clock's time): the shell
    // catches up to the moment up to which it has taken in every press.
    int catchUp(std::int64_t untilUs);
    // A completed press on a button at the moment `atUs` (the clock's time if none is
    // known), placed on the time line after every event already delivered and no later than
    // now. Every tick due by then is delivered first; the Click then runs if the button is
    // visible and enabled at that moment.
    Delivery click(std::string_view buttonName, std::optional<std::int64_t> atUs = {});
    Delivery click(scene::Control& button, std::optional<std::int64_t> atUs = {});
    // The user closed the window: unload, no handler runs.
    void requestClose();

    // True once no form is loaded outside a handler: the program ends.
    bool finished() const { return !form_ && depth_ == 0; }

    // Gaps longer than kCatchUpBoundUs that the time line skipped, and their total length.
    std::uint64_t gapsSkipped() const { return gaps_; }
    std::int64_t skippedUs() const { return skippedUs_; }

  private:
    struct Timer {
        const scene::Control* control;
        bool running;
        std::optional<std::int64_t> dueUs;
    };
    Timer& timerOf(const scene::Control& timer);
    const Timer& timerOf(const scene::Control& timer) const;
    Timer* earliestDue();
    int catchUpTo(std::int64_t untilUs);
    void deliverTick(Timer& due, std::int64_t nowUs);
    const Binding* bindingFor(const scene::Control& c, Event e) const;
    void run(const Binding& binding, std::int64_t atUs);

    const Clock& clock_;
    FormFactory buildForm_;
    std::vector<Binding> bindings_;
    DeliveryObserver observer_;
    std::unique_ptr<scene::Form> form_;
    // The loaded form's timers in layout order, which is the order of ticks due together.
    std::vector<Timer> timers_;
    // A form unloaded by a handler lives on until that handler returns, so nothing the handler
    // still holds can dangle.
    std::vector<std::unique_ptr<scene::Form>> retired_;
    int depth_ = 0;
    // The latest moment of the time line: the event delivered last, or the load.
    std::int64_t lineUs_ = 0;
    std::uint64_t loads_ = 0;
    std::uint64_t gaps_ = 0;
    std::int64_t skippedUs_ = 0;
};

}  // namespace velquo::runtime
