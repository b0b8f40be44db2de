/*
 * Reads the page's fractional milliseconds and rounds them to whole microseconds for the runtime.
 */
#include "web/page_clock.h"

namespace velquo::web {

namespace {

EM_JS(double, pageNow, (), { return Module.page.now(); });

}  // namespace

std::int64_t PageClock::nowUs() const {
    return std::llround(pageNow() * 1000.0);
}

}  // namespace velquo::web
