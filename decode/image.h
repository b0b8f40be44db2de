#pragma once

#include <cstdint>
#include <vector>

namespace velquo::decode {

// Decoded pixels of one picture: row-major 0xAARRGGBB, alpha 0 where the picture is
// transparent and 255 everywhere else.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint32_t pixel(int x, int y) const {
        return argb[static_cast<std::size_t>(y) * width + x];
    }
    bool transparent(int x, int y) const { return (pixel(x, y) >> 24) == 0; }
};

}  // namespace velquo::decode
