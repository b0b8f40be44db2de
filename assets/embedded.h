#pragma once

#include <cstdint>
#include <span>

#include "assets/art.h"

namespace velquo::assets {

const char* artName(Art art);

// The stored GIF89a bytes of a picture, built into the program.
std::span<const std::uint8_t> gif(Art art);

// The window icon: a 32 x 32, 16-colour .ico file.
std::span<const std::uint8_t> windowIcon();

}  // namespace velquo::assets
