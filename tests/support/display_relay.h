#pragma once

// A slow display connection: a relay between the X server and this process, in a process of
// its own, that passes every byte on at once except while told to hold back what the server
// sends, as a remote display or a busy network does. The server stamps an input event when
// it makes it; this process only gets it once the relay lets it through.
//
// Forked, so it must be made before any thread starts, with DISPLAY naming the server.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace velquo::testing {

class DisplayRelay {
  public:
    DisplayRelay();
    ~DisplayRelay();
    DisplayRelay(const DisplayRelay&) = delete;
    DisplayRelay& operator=(const DisplayRelay&) = delete;

    bool ok() const { return child_ > 0; }
    // The display to connect to instead of the server's own.
    const std::string& display() const { return display_; }
    // Holds back what the server sends, from `fromUs` to `untilUs` on the monotonic clock.
    void hold(std::int64_t fromUs, std::int64_t untilUs);

  private:
    pid_t child_ = -1;
    int control_ = -1;
    std::string display_;
};

}  // namespace velquo::testing
