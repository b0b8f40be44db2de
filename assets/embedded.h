#pragma once

#include <cstdint>
#include <span>

namespace velquo::assets {

// The five pictures the image controls carry.
enum class Art { FaceNoWay, FaceTry, FaceGotIt, FinSmall, FinLarge };

inline constexpr Art kAllArt[] = {Art::FaceNoWay, Art::FaceTry, Art::FaceGotIt, Art::FinSmall,
                                  Art::FinLarge};

const char* artName(Art art);

// The stored GIF89a bytes of a picture, built into the program.
std::span<const std::uint8_t> gif(Art art);

// The window icon: a 32 x 32, 16-colour .ico file.
std::span<const std::uint8_t> windowIcon();

}  // namespace velquo::assets
