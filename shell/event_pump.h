#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <optional>

#include "runtime/input_queue.h"
#include "runtime/input_timeline.h"
#include "runtime/runtime.h"
#include "shell/game_window.h"
#include "shell/input_intake.h"
#include "shell/precise_wake.h"
#include "view/screen.h"

namespace velquo::shell {

// Runs the runtime on Qt's event loop. One precise wake-up is set for the moment the next
// tick is due; each delivers every tick due by then, one at a time. A press is placed on the
// game's time line by its input event's own timestamp, after every tick due before it and
// before every tick due after it: a wake-up first takes in and holds every input event the
// display server has already sent, hands each on to the window at its moment, and catches
// up only to the moment it began taking in (runtime::InputQueue). It wakes half a
// millisecond ahead of each tick for that, and again at the tick's moment to deliver it, so
// the round trip does not make the tick late.
// After those ticks, or a click, the view shows their effect through the window (view::Screen),
// repainting what changed at once. A host that fell behind gets its ticks caught up and one
// paint, so a slow display loses frames, never pace. Every load opens a new window; the window
// goes with the unload.
class EventPump final : public QObject, private view::Backend {
    Q_OBJECT

  public:
    explicit EventPump(runtime::Runtime& runtime);
    ~EventPump() override;

    // Shows the form and opens its window.
    void start();

    // The window of the loaded form, or null between an unload and the next load.
    GameWindow* window() const { return window_; }

    // Delivers every tick due by the runtime's clock and shows their effect. The timer calls
    // this; a test on a manual clock calls it after moving the clock.
    bool deliverDueTicks();

  signals:
    // No form is loaded any more: the program ends.
    void finished();

  private:
    void click(scene::Control& button, std::optional<std::uint64_t> stamp);
    void close();
    void afterEvent();
    void retireWindow();
    void arm();

    // What the view asks of the window.
    void open(scene::Form& form, const scene::Control* focus, const view::Readout&) override;
    void syncButtons() override;
    void showFocus(const scene::Control* holder) override;
    void readoutChanged(const view::Readout& was, const view::Readout& is) override;
    void repaint(std::span<const view::Box> changed) override;
    void ended() override;

    runtime::Runtime& runtime_;
    PreciseWake wake_;
    // Input events carry the display server's own time where the platform has one.
    const bool stampsUsable_;
    runtime::InputTimeline inputs_;
    runtime::InputQueue held_;
    InputIntake intake_;
    QPointer<GameWindow> window_;
    QPointer<GameWindow> retired_;  // the last load's window, hidden
    view::Screen screen_;
    // The desktop's frame around the last window, to centre the next one by its outer size.
    QMargins frame_;
};

}  // namespace velquo::shell
