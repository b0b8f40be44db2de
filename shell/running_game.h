#pragma once

#include <future>

#include "game/desktop.h"
#include "game/game.h"
#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "scene/art_decoding.h"
#include "shell/event_pump.h"
#include "shell/shell_desktop.h"

namespace velquo::shell {

// The game's pictures, decoded once for every load of a run.
using Pictures = std::shared_future<scene::DecodedArt>;

// Decodes the pictures on a thread of their own from now, so that the work overlaps Qt's
// start. The threads stay in the shell: the core also runs in a web page, which has none.
Pictures decodePicturesFromNow();
// Decodes the pictures at the first load, on the thread that loads.
Pictures decodePicturesAtFirstLoad();

// Builds each load's form from `pictures`, with its AutoSize captions fitted in the window's
// own fonts.
runtime::FormFactory windowForms(Pictures pictures = decodePicturesAtFirstLoad());

// One game in its window, wired once: the runtime on the given clock building the form with
// the window's fonts, the event pump, the desktop the game reads and the game's handlers
// bound. The program, the window tests and the benchmarks differ only in the clock and in
// what the browser request does.
class RunningGame {
  public:
    RunningGame(const runtime::Clock& clock, game::OpenAddress openAddress,
                Pictures pictures = decodePicturesAtFirstLoad());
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
