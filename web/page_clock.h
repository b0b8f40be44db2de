#pragma once

#include <emscripten.h>

#include <cmath>
#include <cstdint>

#include "runtime/clock.h"

namespace velquo::web {

// The page's time source: performance.now(), the clock every input event's timeStamp is
// on, or the clock a test steps by hand (page.js chooses).
class PageClock final : public runtime::Clock {
  public:
    std::int64_t nowUs() const override;
};

}  // namespace velquo::web
