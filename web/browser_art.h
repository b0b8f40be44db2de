#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <span>

#include "assets/embedded.h"
#include "decode/image.h"
#include "scene/layout.h"

namespace velquo::web {

// The built-in pictures as the browser decoded them from their embedded bytes: the first
// frame of each, with the transparent colour left out. The page fills one of these before the
// game starts and hands it to the game, which builds every load from it; the window icon is
// decoded here, by the decoder the window uses too.
class BrowserArt {
  public:
    // Room for one picture's pixels, `width` x `height` of them for the page to fill with the
    // browser's bytes, red, green, blue and alpha, before it hands the art on. A picture the
    // browser could not decode is left empty, and its control shows nothing.
    std::span<std::uint8_t> room(assets::Art art, int width, int height);
    // The room of `art` is filled: its pixels become the game's 0xAARRGGBB words.
    void filled(assets::Art art);

    // The pictures and the icon, for every load of a game.
    scene::DecodedArt decoded() const;

  private:
    std::array<decode::Image, std::size(assets::kAllArt)> pictures_;
};

}  // namespace velquo::web
