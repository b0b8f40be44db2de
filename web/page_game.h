#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game.h"
#include "runtime/input_queue.h"
#include "runtime/pausable_clock.h"
#include "runtime/runtime.h"
#include "view/key_rule.h"
#include "view/screen.h"
#include "web/browser_art.h"
#include "web/canvas_painter.h"
#include "web/page_clock.h"
#include "web/page_desktop.h"

namespace velquo::web {

// Runs the game on the page, as the event pump and the window do on the desktop. The page
// calls in with the moments of its input events and animation frames; after every delivered
// event the view shows its effect through the page (view::Screen), and the scene is drawn at
// the next animation frame when it changed. Every load gives the page a new set of buttons.
//
// The game's time line is the page's clock less every stretch the page spent hidden: the
// player cannot see a hidden page, so its game waits for them.
class PageGame final : private view::Backend {
  public:
    // Every load is built from `art`, the pictures as the browser decoded them.
    explicit PageGame(const BrowserArt& art);

    // Loads the form and shows it.
    void start();
    // Delivers every tick due by now, one at a time in due order; returns how many.
    int advance();
    // A completed press on the button stored at `index`, by its input event stamped `atMs` on
    // the page's clock: a screen reader's, which comes with no pointer or key of its own.
    void press(int index, double atMs);
    // The page was hidden, or shown again.
    void hide();
    void show();
    // A key that can move the focus, by its event stamped `atMs`; whether the game took it
    // (not a Tab that leaves the page).
    bool focusKey(view::FocusKey key, double atMs);
    // The browser moved the focus to the button stored at `index` itself (Tab into the page
    // from outside it, a screen reader's move): it takes the focus it can take.
    void take(int index);
    // The primary pointer (a mouse button, a pen, a finger) went down or up at (x, y) of the
    // viewport, in CSS pixels, by its event stamped `atMs`. A press is a pointer going down
    // and up on one shown, enabled button, and counts at the lift. A cancelled pointer (a
    // finger that scrolled) presses nothing.
    void pointer(bool down, double x, double y, double atMs);
    void pointerCancelled();
    // Space, Enter or a modifier going down or up, as the browser's key event of `atMs` says,
    // with Ctrl, Alt or Meta held with it or not and marked as a repeat or not: what the
    // game's key rule makes of it for the button that holds the focus, a click placed at that
    // moment or the button drawn pressed or let up.
    void key(view::Key key, bool down, bool shortcutHeld, bool repeat, double atMs);
    // The page's window lost the keyboard: what the keys do elsewhere is not the game's.
    void keyboardLost();
    // The page is going away.
    void close();

    // How long until the next tick is due (0 when it is overdue), in ms of the page's clock,
    // or a negative number when none will come due (no timer runs, or the page is hidden).
    double msToNextTick() const;
    bool finished() const { return runtime_.finished(); }
    // The game's state as the core's tests trace it (game/state_lines.h), for the page's test
    // that plays the same scripted games.
    std::string state() const;
    // Paints what changed since the last paint, `scale` device pixels to a pixel of the
    // scene; paintWhole paints the whole scene onto a canvas that was cleared.
    void paint(double scale);
    void paintWhole(double scale);

  private:
    void afterEvent();
    // Every input meets the game as it was at its stamp: `input` is held on the time line at
    // `atMs` and handed on after every tick due by then, with the buttons, the focus and the
    // screen of that moment, whatever the page was doing meanwhile (runtime::InputQueue).
    void hold(double atMs, std::function<void()> input);
    void takeKey(view::Key key, bool down, bool shortcutHeld, bool repeat, double atMs);
    // Draws the button a held Space presses, as the key rule has it.
    void showPressed();

    // What the view asks of the page.
    void open(scene::Form& form, const scene::Control* focus,
              const view::Readout& readout) override;
    void syncButtons() override;
    void showFocus(const scene::Control* holder) override;
    void readoutChanged(const view::Readout& was, const view::Readout& is) override;
    void repaint(std::span<const view::Box> changed) override;
    void ended() override;

    PageClock clock_;
    runtime::PausableClock line_{clock_};
    runtime::Runtime runtime_;
    PageDesktop desktop_;
    game::Game game_;
    CanvasPainter painter_;
    // Each button as the page last showed it, by stored index; none after a new load.
    std::vector<std::optional<view::ButtonLook>> shownButtons_;
    // The device pixels to a pixel of the scene at the last whole paint.
    double deviceScale_ = 1;
    // Past the last button Tab leaves the page, which the browser does itself.
    view::Screen screen_{runtime_, *this, scene::PastTheEnd::Leave};
    runtime::InputQueue inputs_;
    view::KeyRule keys_;
    // The button that holds the focus, and the one a held Space draws pressed (by stored
    // index, -1 for none).
    int focused_ = -1;
    int pressed_ = -1;
    // The button the primary pointer went down on.
    int pointed_ = -1;
};

}  // namespace velquo::web
