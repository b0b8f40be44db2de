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

using FormFactory = std::function<std::unique_ptr<scene::Form>()>;

enum class Delivery { Delivered, Dropped };

// The event loop's core: loads and unloads the form, keeps its twelve timers, and delivers
// ticks and clicks one at a time. It knows nothing of the game; the shell (or a test) drives
// it by asking when the next tick is due and calling deliverNextTick() at that moment.
class Runtime {
  public:
    Runtime(const Clock& clock, FormFactory buildForm);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    void bind(std::vector<Binding> bindings);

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
    // first tick due one Interval from now; disabling drops any tick already due.
    void setEnabled(scene::Control& timer, bool enabled);
    void setEnabled(std::string_view timerName, bool enabled) {
        setEnabled(form()(timerName), enabled);
    }

    std::int64_t nowMs() const { return clock_.nowMs(); }

    // The earliest moment a tick is due, if any timer runs.
    std::optional<std::int64_t> nextDueMs() const;
    // Delivers the one tick with the earliest due time if it is due by now. When the loop has
    // fallen a whole Interval behind, the missed ticks of that timer merge into this one.
    bool deliverNextTick();
    // A completed press on a button: its Click runs only if the button is visible and enabled.
    Delivery click(std::string_view buttonName);
    Delivery click(scene::Control& button);
    // The user closed the window: unload, no handler runs.
    void requestClose();

    // True once no form is loaded outside a handler: the program ends.
    bool finished() const { return !form_ && depth_ == 0; }

    // Ticks that merged into a later one because the loop fell a whole interval behind.
    std::uint64_t ticksMerged() const { return merged_; }

  private:
    const std::function<void()>* handlerFor(const scene::Control& c, Event e) const;
    void run(const std::function<void()>& handler);

    const Clock& clock_;
    FormFactory buildForm_;
    std::vector<Binding> bindings_;
    std::unique_ptr<scene::Form> form_;
    // A form unloaded by a handler lives on until that handler returns, so nothing the handler
    // still holds can dangle.
    std::vector<std::unique_ptr<scene::Form>> retired_;
    int depth_ = 0;
    std::uint64_t loads_ = 0;
    std::uint64_t merged_ = 0;
};

}  // namespace velquo::runtime
