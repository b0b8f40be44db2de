#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace velquo::tools {

// Encodes a 32 x 32 picture as a one-image .ico: 16 colours at 4 bits per pixel plus a
// 1-bit mask, 766 bytes in all. Pixels less than half covered are masked out.
std::vector<std::uint8_t> encodeIcon16(const QImage& image);

}  // namespace velquo::tools
