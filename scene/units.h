#pragma once

namespace velquo::scene {

// The form's positions and sizes are in twips; at 96 dpi a pixel is 15 of them.
inline constexpr float kTwipsPerPixel = 15.0f;

}  // namespace velquo::scene
