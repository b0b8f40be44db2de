#pragma once

#include <cstdint>
#include <span>

#include "decode/decode_result.h"

namespace velquo::decode {

// Decodes a one-image .ico file (4 bits per pixel with a 1-bit mask, as the window icon is
// stored); masked pixels become transparent. A broken file gives an error, never a crash.
DecodeResult decodeIcon(std::span<const std::uint8_t> bytes);

}  // namespace velquo::decode
