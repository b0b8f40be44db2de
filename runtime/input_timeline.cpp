#include "runtime/input_timeline.h"

#include <algorithm>

#include "runtime/runtime.h"

namespace velquo::runtime {

std::int64_t InputTimeline::placeUs(std::uint32_t stampMs, std::int64_t arrivalUs) {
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
        return arrivalUs;
    }
    doubtful_ = 0;
    offsetUs_ = std::min(offsetUs_, offset);
    return std::min(arrivalUs, stampUs + offsetUs_);
}

}  // namespace velquo::runtime
