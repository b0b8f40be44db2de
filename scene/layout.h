#pragma once

#include <memory>

#include "assets/embedded.h"
#include "scene/form.h"

namespace velquo::scene {

// Builds the form from its design values: every control in stacking order with its kind's
// defaults and its stored values, a new picture object for every image and for the icon,
// Tem empty, and AutoSize labels fitted with `measure` (when given; otherwise they keep the
// stored size, which is what the reference fonts give).
std::unique_ptr<Form> buildForm(const TextMeasure& measure = {});

// The window icon as a new picture object. Like every built-in picture, one that failed to
// decode would be empty: its control shows nothing and the game goes on.
PictureRef loadWindowIcon();

}  // namespace velquo::scene
