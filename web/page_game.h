#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/game.h"
#include "runtime/pausable_clock.h"
#include "runtime/runtime.h"
#include "scene/focus_ring.h"
#include "web/browser_art.h"
#include "web/canvas_painter.h"
#include "web/page_clock.h"
#include "web/page_desktop.h"

namespace velquo::web {

// Runs the game on the page, as the event pump and the window do on the desktop. The page
// calls in with the moments of its input events and animation frames; after every delivered
// event the buttons are synced from the scene, the focus settles, and the scene is marked for
// drawing at the next animation frame. Every load gives the page a new set of buttons.
//
// The game's time line is the page's clock less every stretch the page spent hidden: the
// player cannot see a hidden page, so its game waits for them.
class PageGame {
  public:
    // Every load is built from `art`, the pictures as the browser decoded them.
    explicit PageGame(const BrowserArt& art);

    // Loads the form and shows it.
    void start();
    // Delivers every tick due by now, one at a time in due order; returns how many.
    int advance();
    // A completed press on the button stored at `index`, by its input event stamped `atMs` on
    // the page's clock.
    void press(int index, double atMs);
    // The page was hidden, or shown again.
    void hide();
    void show();
    // Tab (forward) or Shift+Tab; false when the focus leaves the page.
    bool step(bool forward);
    // The pointer went down on the button stored at `index`: it takes the focus it can take.
    void take(int index);
    // The page is going away.
    void close();

    // How long until the next tick is due (0 when it is overdue), in ms of the page's clock,
    // or a negative number when none will come due (no timer runs, or the page is hidden).
    double msToNextTick() const;
    bool finished() const { return runtime_.finished(); }
    // Paints the whole scene at the device-pixel ratio of the canvas.
    void paint(double devicePixelRatio);

  private:
    void afterEvent();
    void openScene();
    void syncButtons();
    // What a screen reader reads when it changes: the captions of the visible labels, the
    // speed the meter chose, and the result once a Go has landed.
    void syncLabels();
    void applyFocus();

    PageClock clock_;
    runtime::PausableClock line_{clock_};
    runtime::Runtime runtime_;
    PageDesktop desktop_;
    game::Game game_;
    CanvasPainter painter_;
    std::uint64_t shownLoad_ = 0;
    std::string shownLabels_;
    game::Outcome shownOutcome_ = game::Outcome::NotYet;
    std::optional<scene::FocusRing> focus_;
};

}  // namespace velquo::web
