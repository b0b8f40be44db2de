#include "shell/running_game.h"

#include <cstdio>
#include <utility>

#include "shell/fonts.h"

namespace velquo::shell {
namespace {

// A picture that does not decode leaves its control empty and the game goes on; the
// terminal hears of it once, in the decoder's words.
scene::DecodedArt decodeAndReport() {
    scene::DecodedArt art = scene::decodeArt();
    for (const std::string& failure : art.failures)
        std::fprintf(stderr, "velquo: a picture did not decode: %s\n", failure.c_str());
    return art;
}

}  // namespace

Pictures decodePicturesFromNow() {
    return std::async(std::launch::async, decodeAndReport).share();
}

Pictures decodePicturesAtFirstLoad() {
    return std::async(std::launch::deferred, decodeAndReport).share();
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
