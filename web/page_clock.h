#pragma once

#include <emscripten.h>

#include <cmath>
#include <cstdint>

#include "runtime/clock.h"

namespace velquo::web {

// The page's time line: performance.now(), the same clock as every input event's timeStamp.
class PageClock final : public runtime::Clock {
  public:
    std::int64_t nowUs() const override { return std::llround(emscripten_get_now() * 1000.0); }
};

}  // namespace velquo::web
