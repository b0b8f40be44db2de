/*
 * Runs every built-in picture and the window icon through their decoders and gathers images and
 * error texts into one DecodedArt, from which the one-argument buildForm makes a form.
 */
#include "scene/art_decoding.h"

#include <string>
#include <utility>

#include "decode/icon_decoder.h"

namespace velquo::scene {

DecodedArt decodeArt(GifDecoder decodeGif) {
    DecodedArt decoded;
    // A failed decode is recorded in failures but does not stop the rest; its slot still gets a
    // non-null image.
    const auto keep = [&](const char* name, decode::DecodeResult r) {
        if (!r.ok())
            decoded.failures.push_back(std::string(name) + ": " + r.error);
        return std::make_shared<const decode::Image>(std::move(r.image));
    };
    for (const assets::Art art : assets::kAllArt) {
        decoded.pictures[static_cast<std::size_t>(art)] =
            keep(assets::artName(art), decodeGif(assets::gif(art)));
    }
    decoded.icon = keep("velquo.ico", decode::decodeIcon(assets::windowIcon()));
    return decoded;
}

std::unique_ptr<Form> buildForm(const TextMeasure& measure) {
    return buildForm(decodeArt(), measure);
}

}  // namespace velquo::scene
