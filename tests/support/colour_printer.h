#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "scene/colour.h"

namespace velquo::testing {

// A colour as a failing test names it: #RRGGBB (the stored value keeps red in its low byte),
// or the system colour's number. A Colour is a plain integer, which GoogleTest would print
// as a decimal number.
inline std::string describeColour(scene::Colour c) {
    char text[32];
    if (scene::isSystemColour(c))
        std::snprintf(text, sizeof text, "system colour %u", c & ~scene::kSystemColourFlag);
    else
        std::snprintf(text, sizeof text, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF,
                      (c >> 16) & 0xFF);
    return text;
}

inline ::testing::AssertionResult sameColour(const char* shownText, const char* wantText,
                                             scene::Colour shown, scene::Colour want) {
    if (shown == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "Expected equal colours:\n  " << shownText
                                         << "\n    Which is: " << describeColour(shown) << "\n  "
                                         << wantText << "\n    Which is: " << describeColour(want);
}

}  // namespace velquo::testing

// EXPECT_EQ for two colours, printing each as #RRGGBB.
#define EXPECT_COLOUR_EQ(shown, want) \
    EXPECT_PRED_FORMAT2(::velquo::testing::sameColour, shown, want)
#define ASSERT_COLOUR_EQ(shown, want) \
    ASSERT_PRED_FORMAT2(::velquo::testing::sameColour, shown, want)
