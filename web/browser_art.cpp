#include "web/browser_art.h"

#include <array>
#include <iterator>

#include "decode/gif_decoder.h"

namespace velquo::web {
namespace {

std::array<decode::Image, std::size(assets::kAllArt)>& decodedArt() {
    static std::array<decode::Image, std::size(assets::kAllArt)> art;
    return art;
}

}  // namespace

std::span<std::uint32_t> browserDecodedArt(assets::Art art, int width, int height) {
    decode::Image& image = decodedArt()[static_cast<std::size_t>(art)];
    image.width = width;
    image.height = height;
    image.argb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return image.argb;
}

}  // namespace velquo::web

namespace velquo::decode {

// The page's GIF decoder is the browser: the bytes of a built-in picture give back what the
// browser made of them. The page carries no other GIF.
DecodeResult decodeGif(std::span<const std::uint8_t> bytes) {
    for (const assets::Art art : assets::kAllArt) {
        const auto stored = assets::gif(art);
        if (bytes.data() != stored.data() || bytes.size() != stored.size())
            continue;
        const Image& image = web::decodedArt()[static_cast<std::size_t>(art)];
        if (image.empty())
            return DecodeResult::failure("the browser could not decode this picture");
        return {image, {}};
    }
    return DecodeResult::failure("not a picture built into the page");
}

}  // namespace velquo::decode
