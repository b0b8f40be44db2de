#pragma once

#include <cstdint>
#include <optional>

#include "runtime/clock.h"

namespace velquo::runtime {

// The time line of a game the player can stop seeing: another clock's time, less every
// stretch during which the game was out of sight. While paused the time line stands still,
// so no tick comes due and a round is never played out unseen; on resume it goes on from
// where it stood, and every timer keeps its phase. A stall the player does see is not a
// pause: the runtime catches its late ticks up.
class PausableClock final : public Clock {
  public:
    explicit PausableClock(const Clock& source) : source_(source) {}

    std::int64_t nowUs() const override { return lineUs(source_.nowUs()); }

    bool paused() const { return pausedAtUs_.has_value(); }
    // Pausing a paused clock, or resuming a running one, changes nothing.
    void pause();
    void resume();

    // The moment on this time line of an event that the source clock stamped `sourceUs`.
    // An input event can be taken in after a pause that began after it, so the stretch
    // paused last is kept: an event before it keeps the offset that held then, and one
    // stamped while paused belongs at the moment the pause began.
    std::int64_t lineUs(std::int64_t sourceUs) const;

  private:
    const Clock& source_;
    std::optional<std::int64_t> pausedAtUs_;  // on the source clock
    // The last pause that ended, on the source clock, and the time removed before it.
    std::int64_t lastFromUs_ = 0;
    std::int64_t lastToUs_ = 0;
    std::int64_t removedBeforeUs_ = 0;
    std::int64_t removedUs_ = 0;  // every pause that ended
};

}  // namespace velquo::runtime
