#include "shell/running_game.h"

#include <utility>

#include "shell/fonts.h"

namespace velquo::shell {

Pictures decodePicturesFromNow() {
    return std::async(std::launch::async, scene::decodeArt).share();
}

Pictures decodePicturesAtFirstLoad() {
    return std::async(std::launch::deferred, scene::decodeArt).share();
}

runtime::FormFactory windowForms(Pictures pictures) {
    return [measure = autoSizeMeasure(), pictures = std::move(pictures)] {
        return scene::buildForm(pictures.get(), measure);
    };
}

RunningGame::RunningGame(const runtime::Clock& clock, game::OpenAddress openAddress,
                         Pictures pictures)
    : runtime(clock, windowForms(std::move(pictures))),
      pump(runtime),
      desktop(pump),
      game(runtime, desktop, std::move(openAddress)) {
    runtime.bind(game.bindings());
}

}  // namespace velquo::shell
