/*
 * Holds the pixels the page writes for the built-in pictures and turns them into shared images for
 * the game. For a picture the order is room(), the page's bytes, filled(), and then decoded(),
 * which copies the pixels, so later writes do not reach art already handed out.
 */
#include "web/browser_art.h"

#include <memory>

#include "decode/icon_decoder.h"

namespace velquo::web {

// The bytes returned are the image's own storage, so another call for the same `art` can leave an
// earlier span dangling.
std::span<std::uint8_t> BrowserArt::room(assets::Art art, int width, int height) {
    decode::Image& image = pictures_[static_cast<std::size_t>(art)];
    image.width = width;
    image.height = height;
    image.argb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return {reinterpret_cast<std::uint8_t*>(image.argb.data()),
            image.argb.size() * sizeof(std::uint32_t)};
}

void BrowserArt::filled(assets::Art art) {
    // Red and blue change places: 0xFF332211 becomes 0xFF112233. A second pass would swap them
    // back, so this runs once per fill.
    for (std::uint32_t& p : pictures_[static_cast<std::size_t>(art)].argb) {
        // Red, green, blue, alpha in memory read as one little-endian word: 0xAABBGGRR.
        p = (p & 0xff00ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
    }
}

scene::DecodedArt BrowserArt::decoded() const {
    scene::DecodedArt art;
    for (std::size_t i = 0; i < pictures_.size(); ++i)
        art.pictures[i] = std::make_shared<const decode::Image>(pictures_[i]);
    art.icon =
        std::make_shared<const decode::Image>(decode::decodeIcon(assets::windowIcon()).image);
    return art;
}

}  // namespace velquo::web
