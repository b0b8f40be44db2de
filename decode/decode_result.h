#pragma once

#include <string>

#include "decode/image.h"

namespace velquo::decode {

// What a decoder gives back: the image, or a short message saying why there is none. A
// caller that drops it would lose the message.
struct [[nodiscard]] DecodeResult {
    Image image;
    std::string error;

    bool ok() const { return error.empty(); }
    static DecodeResult failure(std::string message) { return {Image{}, std::move(message)}; }
};

}  // namespace velquo::decode
