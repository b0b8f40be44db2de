#pragma once

#include <cstdint>

namespace velquo::scene {

// 0x00BBGGRR, red in the low byte. With the high bit set the value names a system colour.
using Colour = std::uint32_t;

inline constexpr Colour kSystemColourFlag = 0x80000000u;

constexpr Colour systemColour(std::uint32_t index) {
    return kSystemColourFlag | index;
}
constexpr bool isSystemColour(Colour c) {
    return (c & kSystemColourFlag) != 0;
}

namespace sys {
inline constexpr Colour MenuText = systemColour(7);
inline constexpr Colour WindowText = systemColour(8);
inline constexpr Colour ButtonFace = systemColour(15);
inline constexpr Colour ButtonText = systemColour(18);
}  // namespace sys

// The colours the game rules write and compare.
namespace colours {
inline constexpr Colour Orange = 0x0080FF;
inline constexpr Colour Yellow = 0x00FFFF;
inline constexpr Colour Blue = 0xFF0000;
inline constexpr Colour Red = 0x0000FF;
inline constexpr Colour Cyan = 0xFFFF00;
inline constexpr Colour LightCyan = 0xFFFFC0;
inline constexpr Colour Grey = 0xE0E0E0;
inline constexpr Colour Pink = 0xFFC0FF;
inline constexpr Colour Magenta = 0xFF00FF;
inline constexpr Colour Purple = 0xC000C0;
}  // namespace colours

}  // namespace velquo::scene
