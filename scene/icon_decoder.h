#pragma once

#include <cstdint>
#include <span>

#include "scene/decode_result.h"

namespace velquo::scene {

// Decodes a one-image .ico file (4 bits per pixel with a 1-bit mask, as the window icon is
// stored); masked pixels become transparent. A broken file gives an error, never a crash.
DecodeResult decodeIcon(std::span<const std::uint8_t> bytes);

}  // namespace velquo::scene
