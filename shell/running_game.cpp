#include "shell/running_game.h"

#include <utility>

#include "scene/layout.h"
#include "shell/fonts.h"

namespace velquo::shell {

runtime::FormFactory windowForms() {
    return [measure = autoSizeMeasure()] { return scene::buildForm(measure); };
}

RunningGame::RunningGame(const runtime::Clock& clock, game::OpenAddress openAddress)
    : runtime(clock, windowForms()),
      pump(runtime),
      desktop(pump),
      game(runtime, desktop, std::move(openAddress)) {
    runtime.bind(game.bindings());
}

}  // namespace velquo::shell
