#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velquo::testing {

// Far more game time than any wait of a sound game needs (the longest, from the meter's start
// through the choice to the lap, takes a few seconds): a helper still waiting after this has
// met a broken rule.
inline constexpr std::int64_t kWaitLimitMs = 30'000;

// A test helper could not play on to the moment it was asked for. Thrown rather than
// asserted, so that it ends the test from inside any helper; GoogleTest reports it as that
// test's failure, with this message.
class HelperFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Steps the game on until `done()` holds. After `limitMs` of game time it fails the test,
// naming `what` was awaited, instead of waiting for ever.
template <class Now, class Step, class Done>
void waitFor(const std::string& what, Now now, Step step, Done done,
             std::int64_t limitMs = kWaitLimitMs) {
    const std::int64_t start = now();
    while (!done()) {
        if (now() - start >= limitMs) {
            throw HelperFailure("waited " + std::to_string(limitMs) + " ms of game time (from " +
                                std::to_string(start) + " ms) for " + what);
        }
        step();
    }
}

}  // namespace velquo::testing
