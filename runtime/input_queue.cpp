#include "runtime/input_queue.h"

#include <algorithm>
#include <utility>

namespace velquo::runtime {

void InputQueue::hold(std::int64_t atUs, std::function<void()> deliver) {
    held_.push_back({atUs, std::move(deliver)});
}

int InputQueue::deliverHeld(Runtime& runtime, const AfterTicks& afterTicks) {
    // An input handed on may lead the front end to hold another (a handler that spins no
    // loop cannot, but a front end may still route one); it joins this same pass.
    if (delivering_)
        return 0;
    delivering_ = true;
    int ticks = 0;
    while (!held_.empty() && !runtime.finished()) {
        // Not std::ranges: the page's compiler (emscripten's libc++) lacks its algorithms.
        const auto next =
            std::min_element(held_.begin(), held_.end(),
                             [](const Held& a, const Held& b) { return a.atUs < b.atUs; });
        Held input = std::move(*next);
        held_.erase(next);
        const int caughtUp = runtime.catchUp(input.atUs);
        if (caughtUp > 0 && !runtime.finished())
            afterTicks();
        ticks += caughtUp;
        if (!runtime.finished())
            input.deliver();
    }
    held_.clear();  // the game ended: nothing more meets it
    delivering_ = false;
    return ticks;
}

int InputQueue::wake(Runtime& runtime, const std::function<void()>& takeIn,
                     const AfterTicks& afterTicks, std::int64_t leadUs) {
    const std::int64_t notedUs = runtime.nowUs();
    takeIn();
    const int ticks = deliverHeld(runtime, afterTicks);
    coveredUs_ = notedUs + leadUs;
    if (runtime.finished())
        return ticks;
    return ticks + runtime.catchUp(coveredUs_);
}

}  // namespace velquo::runtime
