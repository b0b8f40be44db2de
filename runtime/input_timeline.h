#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velquo::runtime {

// Places input events on the runtime's time line by their own timestamps: the millisecond
// time an X server, a compositor or Windows gives every event, a 32-bit count on a clock of
// its own that wraps every 49.7 days. The press itself is what the player timed, not the
// moment a busy loop got round to it.
//
// The two clocks are tied by the promptest event seen: no event arrives before it happened,
// so arrival minus stamp is never less than the clocks' true offset, and the least of it is
// the best estimate. A stamp that makes no sense against that (an event from the future, or
// one older than the loop can ever fall behind) is not trusted: that press is placed at its
// arrival, and two such in a row mean the other clock moved, so the estimate follows it.
class InputTimeline {
  public:
    // How far an event may seem to arrive before its stamp says it happened, beyond the
    // millisecond that the stamp's rounding takes, and still count as prompt.
    static constexpr std::int64_t kSlackUs = 50'000;

    // The moment on the runtime's clock at which the event stamped `stampMs` happened, given
    // that it reached the program at `arrivalUs`. Never later than the arrival.
    std::int64_t placeUs(std::uint32_t stampMs, std::int64_t arrivalUs);

    // Ties the clocks exactly: each clock the stamps may come from (their milliseconds),
    // read in microseconds beside the runtime's `atUs`, in order of preference. A Wayland
    // compositor names the clock it presents by, and most stamp their input from it; some
    // stamp from another (weston's X11 back end from the wall clock). The first event
    // chooses: the first of these clocks on which its stamp is neither in the future nor
    // older than the loop can fall behind. Tied so, even the first press, made before any
    // event could tie the clocks, counts from its stamp. Ties after that read the chosen
    // clock alone; stamps that turn out not to be on it (the estimate had to follow them)
    // end the trust in ties.
    void tie(std::span<const std::int64_t> clocksUs, std::int64_t atUs);

  private:
    bool started_ = false;
    std::uint32_t lastStampMs_ = 0;
    std::int64_t unwrappedMs_ = 0;  // the stamp counted on from the first, across wraps
    std::int64_t offsetUs_ = 0;     // runtime time minus stamp time
    int doubtful_ = 0;              // stamps in a row that made no sense
    bool tiesTrusted_ = true;
    std::vector<std::int64_t> candidatesUs_;  // the clocks at the last tie, until one is chosen
    std::int64_t candidatesAtUs_ = 0;
    std::optional<std::size_t> chosen_;
    void tieTo(std::int64_t stampClockUs, std::int64_t atUs);
};

}  // namespace velquo::runtime
