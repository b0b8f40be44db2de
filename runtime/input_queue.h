#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/runtime.h"

namespace velquo::runtime {

// The player's input on the game's time line. A front end takes in every input event the
// display server has already sent (a button or a key going down or up), places each at its
// own moment and holds it here; the queue then hands each on in the order of its moment,
// and before it every tick due by that moment. A press thus meets the game as it was when
// the player made it: the tick that enabled Go and gave it the focus has run, the view has
// shown it, and only then does the front end route the press to a button. Nothing the host
// did late (a stop, a starved stretch) decides which button a press reaches, or whether one
// does.
class InputQueue {
  public:
    // What runs after each run of ticks, before the next input is handed on: the view's
    // cycle, so that the buttons, the focus and the screen are those of that moment.
    using AfterTicks = std::function<void()>;

    // Holds an input that happened at `atUs` on the runtime's time line; `deliver` hands it
    // to the front end's own routing (which button is under it, which one has the focus).
    void hold(std::int64_t atUs, std::function<void()> deliver);
    bool empty() const { return held_.empty(); }

    // Hands on every held input as above, inputs of one moment in the order they were held.
    // Returns how many ticks it delivered on the way. Stops when an input ends the game.
    int deliverHeld(Runtime& runtime, const AfterTicks& afterTicks);

    // One wake-up of the loop: notes the moment, takes in (`takeIn`, the front end's round
    // trip to its display server, which holds what it finds here), hands on what was held,
    // and last delivers the ticks due by the noted moment and `leadUs` past it (never past
    // the clock's time). A press that reaches the server after the noted moment is stamped
    // after it too, so the ticks due later are left for the next wake-up, which takes that
    // press in first. A loop may wake up to a stamp's millisecond ahead of a tick, so that
    // the round trip is done by the time the tick is due (the lead); a press stamped within
    // the lead and not yet arrived by then is placed at most that much late. Returns how
    // many ticks it delivered; after the last of them `afterTicks` has not run yet.
    int wake(Runtime& runtime, const std::function<void()>& takeIn, const AfterTicks& afterTicks,
             std::int64_t leadUs = 0);
    // The moment up to which the last wake-up took in every press.
    std::int64_t coveredUs() const { return coveredUs_; }
    // The ticks due by then, for a loop that woke ahead of them and has come to their moment:
    // every press made before it has been handed on, by that wake-up or as it came since.
    int deliverCovered(Runtime& runtime) { return runtime.catchUp(coveredUs_); }

  private:
    struct Held {
        std::int64_t atUs;
        std::function<void()> deliver;
    };
    std::vector<Held> held_;
    bool delivering_ = false;
    std::int64_t coveredUs_ = INT64_MIN;
};

}  // namespace velquo::runtime
