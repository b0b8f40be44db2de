#pragma once

#include <cstdint>
#include <span>

#include "assets/embedded.h"

namespace velquo::web {

// The page has the browser decode each built-in picture from its embedded bytes before the
// first load: its first frame, with the transparent colour left out. The game's form then
// takes these pixels wherever the window's build would have decoded the GIF itself.
//
// Room for the picture's pixels, `width` x `height` 0xAARRGGBB words for the page to fill;
// the picture is ready for the next load once filled.
std::span<std::uint32_t> browserDecodedArt(assets::Art art, int width, int height);

}  // namespace velquo::web
