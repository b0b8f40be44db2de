/*
 * Subtracts the total length of ended pauses from the source clock's time, keeping the latest
 * pause's bounds for stamps handed in late.
 */
#include "runtime/pausable_clock.h"

namespace velquo::runtime {

void PausableClock::pause() {
    if (!pausedAtUs_)
        pausedAtUs_ = source_.nowUs();
}

void PausableClock::resume() {
    if (!pausedAtUs_)
        return;
    lastFromUs_ = *pausedAtUs_;
    lastToUs_ = source_.nowUs();
    removedBeforeUs_ = removedUs_;
    removedUs_ += lastToUs_ - lastFromUs_;
    pausedAtUs_.reset();
}

// After a first pause from 100 to 150, 160 maps to 110, 120 to 100 and 90 to 90.
std::int64_t PausableClock::lineUs(std::int64_t sourceUs) const {
    if (pausedAtUs_ && sourceUs >= *pausedAtUs_)
        return *pausedAtUs_ - removedUs_;
    if (sourceUs >= lastToUs_)
        return sourceUs - removedUs_;
    if (sourceUs >= lastFromUs_)
        return lastFromUs_ - removedBeforeUs_;
    return sourceUs - removedBeforeUs_;
}

}  // namespace velquo::runtime
