#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velquo::tools {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::vector<Rgb>;  // 2, 4, ... or 256 entries

struct GifFrame {
    std::vector<std::uint8_t> indices;  // full-image, row-major
    std::optional<Palette> localPalette;
    int delayCs = 0;
    int disposal = 1;  // 1 leave in place, 2 restore the background
};

struct GifPlan {
    int width = 0;
    int height = 0;
    Palette globalPalette;
    int transparentIndex = -1;
    std::string comment;
    bool loopForever = false;
    bool interlaced = false;
    std::vector<GifFrame> frames;
};

// Encodes a GIF89a with giflib: screen and global palette, a comment, the looping block when
// asked, then a graphic control block in front of every full-image frame. Throws on a
// giflib error.
std::vector<std::uint8_t> encodeGif(const GifPlan& plan);

}  // namespace velquo::tools
