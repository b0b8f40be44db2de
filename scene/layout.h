#pragma once

#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "assets/embedded.h"
#include "decode/image.h"
#include "scene/form.h"

namespace velquo::scene {

// The pixels of every built-in picture and of the window icon. Like every built-in picture,
// one that failed to decode is empty: its control shows nothing and the game goes on, and
// `failures` keeps the decoder's word for it ("FinLarge: frame lies outside the image").
struct DecodedArt {
    std::array<std::shared_ptr<const decode::Image>, std::size(assets::kAllArt)> pictures;
    std::shared_ptr<const decode::Image> icon;
    std::vector<std::string> failures;
};

// The form's client area at design, in twips: 784 x 568 pixels at 96 dpi.
inline constexpr float kClientWidth = 11760;
inline constexpr float kClientHeight = 8520;

// Builds the form from its design values: every control in stacking order with its kind's
// defaults and its stored values, a new picture object for every image and for the icon,
// Tem empty, and AutoSize labels fitted with `measure` (when given; otherwise they keep the
// stored size, which is what the reference fonts give).
// The pixels are handed in: the window decodes them itself (art_decoding.h), the page has
// the browser decode them.
std::unique_ptr<Form> buildForm(const DecodedArt& art, const TextMeasure& measure = {});

}  // namespace velquo::scene
