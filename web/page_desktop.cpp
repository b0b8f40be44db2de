#include "web/page_desktop.h"

#include <emscripten.h>

namespace velquo::web {
namespace {

EM_JS(void, openInNewTab, (const char* address),
      { window.open(UTF8ToString(address), "_blank", "noopener"); });

}  // namespace

float PageDesktop::scaleHeight() const {
    return runtime_.loaded() ? runtime_.form().clientHeight : 0.0f;
}

void PageDesktop::openAddress(std::intptr_t, const char*, const char* address, const char*,
                              const char*, int) {
    openInNewTab(address);
}

}  // namespace velquo::web
