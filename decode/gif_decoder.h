#pragma once

#include <cstdint>
#include <span>

#include "decode/decode_result.h"

namespace velquo::decode {

// Decodes the first frame of a GIF with giflib: the frame's own palette where it has one,
// else the global one; pixels carrying the transparent index of the graphic control block
// before the first frame become transparent. Later frames are ignored. Never reads out of
// bounds, whatever the bytes; a broken file gives an error with a short message.
DecodeResult decodeGif(std::span<const std::uint8_t> bytes);

}  // namespace velquo::decode
