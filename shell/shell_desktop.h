#pragma once

#include "game/desktop.h"
#include "shell/event_pump.h"

namespace velquo::shell {

// The game's view of the window: the current window's client height and handle.
class ShellDesktop final : public game::Desktop {
  public:
    explicit ShellDesktop(const EventPump& pump) : pump_(pump) {}

    float scaleHeight() const override;
    std::intptr_t windowHandle() const override;

  private:
    const EventPump& pump_;
};

// The real browser request. On Windows this is ShellExecuteA with the arguments as given, on
// a thread of its own; elsewhere xdg-open, the desktop's own way of opening an address in the
// default browser, started without a copy of the game's process. Either returns at once,
// whether the opener hangs or fails, and nothing is reported back; only an opener that
// cannot be started at all is named on stderr, in one line.
void openInBrowser(const game::BrowserRequest& request);

}  // namespace velquo::shell
