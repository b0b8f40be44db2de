#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "decode/decode_result.h"
#include "decode/gif_decoder.h"
#include "scene/layout.h"

namespace velquo::scene {

// The decoder of the built-in GIF pictures.
using GifDecoder = decode::DecodeResult (*)(std::span<const std::uint8_t> bytes);

// The built-in pictures and the icon decoded by the game's own decoders (decode/). Decoding
// is most of the work of building a form. The pixels never change, so a program may decode
// them once, on a thread of its own while it starts, and build every load from them.
DecodedArt decodeArt(GifDecoder decodeGif = decode::decodeGif);

// A form built from pictures decoded for it alone.
std::unique_ptr<Form> buildForm(const TextMeasure& measure = {});

}  // namespace velquo::scene
