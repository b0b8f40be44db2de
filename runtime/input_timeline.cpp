#include "runtime/input_timeline.h"

#include <algorithm>

#include "runtime/runtime.h"

namespace velquo::runtime {

std::int64_t InputTimeline::placeUs(std::uint32_t stampMs, std::int64_t arrivalUs) {
    // Qt's own events (the pointer's first move into a window) carry no time.
    if (stampMs == 0)
        return arrivalUs;
    if (!started_ && !chosen_) {
        for (std::size_t i = 0; i < candidatesUs_.size(); ++i) {
            // That clock's reading at the arrival, counted as the stamps count it.
            const std::int64_t nowMs = (candidatesUs_[i] + arrivalUs - candidatesAtUs_) / 1000;
            const std::int32_t agoMs =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(nowMs) - stampMs);
            // A millisecond either way for the stamp's rounding and the clocks' reading.
            if (agoMs >= -1 && agoMs <= Runtime::kCatchUpBoundUs / 1000) {
                chosen_ = i;
                tieTo(candidatesUs_[i], candidatesAtUs_);
                break;
            }
        }
        candidatesUs_.clear();
    }
    if (!started_) {
        started_ = true;
        lastStampMs_ = stampMs;
        unwrappedMs_ = stampMs;
        offsetUs_ = arrivalUs - std::int64_t{stampMs} * 1000;
        return arrivalUs;
    }
    // The difference as a signed 32-bit step carries the count across a wrap either way.
    const std::int64_t unwrappedMs =
        unwrappedMs_ + static_cast<std::int32_t>(stampMs - lastStampMs_);
    const std::int64_t stampUs = unwrappedMs * 1000;
    const std::int64_t offset = arrivalUs - stampUs;
    // How much longer than the promptest event so far this one took to arrive.
    const std::int64_t waited = offset - offsetUs_;
    const bool sensible = waited >= -kSlackUs && waited <= Runtime::kCatchUpBoundUs;
    // A stamp that makes no sense does not move the count on, unless the clock has moved.
    if (!sensible && ++doubtful_ < 2)
        return arrivalUs;
    lastStampMs_ = stampMs;
    unwrappedMs_ = unwrappedMs;
    if (!sensible) {
        doubtful_ = 0;
        offsetUs_ = offset;
        tiesTrusted_ = false;
        return arrivalUs;
    }
    doubtful_ = 0;
    offsetUs_ = std::min(offsetUs_, offset);
    return std::min(arrivalUs, stampUs + offsetUs_);
}

void InputTimeline::tie(std::span<const std::int64_t> clocksUs, std::int64_t atUs) {
    if (!tiesTrusted_)
        return;
    if (chosen_) {
        if (*chosen_ < clocksUs.size())
            tieTo(clocksUs[*chosen_], atUs);
        return;
    }
    if (started_)
        return;  // the events came first, and chose no clock
    candidatesUs_.assign(clocksUs.begin(), clocksUs.end());
    candidatesAtUs_ = atUs;
}

void InputTimeline::tieTo(std::int64_t stampClockUs, std::int64_t atUs) {
    const auto stampMs = static_cast<std::uint32_t>(stampClockUs / 1000);
    const std::int64_t withinMs = stampClockUs % 1000;
    if (!started_) {
        started_ = true;
        lastStampMs_ = stampMs;
        unwrappedMs_ = stampMs;
    }
    // Counted on from the events' count, as they would count a stamp of this moment.
    const std::int64_t unwrappedMs =
        unwrappedMs_ + static_cast<std::int32_t>(stampMs - lastStampMs_);
    lastStampMs_ = stampMs;
    unwrappedMs_ = unwrappedMs;
    doubtful_ = 0;
    offsetUs_ = atUs - (unwrappedMs * 1000 + withinMs);
}

}  // namespace velquo::runtime
