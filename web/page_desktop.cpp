/*
 * Answers the scene's height from the loaded form, or 0 while none is loaded, and opens requested
 * addresses in a new tab.
 */
#include "web/page_desktop.h"

#include <emscripten.h>

namespace velquo::web {
namespace {

EM_JS(void, pageOpenTab, (const char* address),
      { window.open(UTF8ToString(address), "_blank", "noopener"); });

}  // namespace

float PageDesktop::scaleHeight() const {
    return runtime_.loaded() ? runtime_.form().clientHeight : 0.0f;
}

void openInNewTab(const game::BrowserRequest& request) {
    pageOpenTab(request.address);
}

}  // namespace velquo::web
