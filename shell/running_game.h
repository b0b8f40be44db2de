#pragma once

#include "game/desktop.h"
#include "game/game.h"
#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "shell/event_pump.h"
#include "shell/shell_desktop.h"

namespace velquo::shell {

// Builds each load's form with its AutoSize captions fitted in the window's own fonts.
runtime::FormFactory windowForms();

// One game in its window, wired once: the runtime on the given clock building the form with
// the window's fonts, the event pump, the desktop the game reads and the game's handlers
// bound. The program, the window tests and the benchmarks differ only in the clock and in
// what the browser request does.
class RunningGame {
  public:
    RunningGame(const runtime::Clock& clock, game::OpenAddress openAddress);
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    // Shows the form and opens its window.
    void start() { pump.start(); }

    runtime::Runtime runtime;
    EventPump pump;
    ShellDesktop desktop;
    game::Game game;
};

}  // namespace velquo::shell
