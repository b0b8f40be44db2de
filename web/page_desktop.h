#pragma once

#include "game/desktop.h"
#include "runtime/runtime.h"

namespace velquo::web {

// The game's view of the page. The scene's client area never changes size on the page, so
// ScaleHeight is the design height while the form is loaded.
class PageDesktop final : public game::Desktop {
  public:
    explicit PageDesktop(const runtime::Runtime& runtime) : runtime_(runtime) {}

    float scaleHeight() const override;
    // The page has no window handle to give.
    std::intptr_t windowHandle() const override { return 0; }

  private:
    const runtime::Runtime& runtime_;
};

// The browser request on the page: a new tab with no way back to this page (noopener); the
// game goes on in this one.
void openInNewTab(const game::BrowserRequest& request);

}  // namespace velquo::web
