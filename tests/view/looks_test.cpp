#include <gtest/gtest.h>

#include "view/looks.h"

namespace velquo::view {
namespace {

// Stop's button, 65 x 33, with its cyan face; colours are 0x00BBGGRR.
constexpr scene::Colour kCyan = 0xFFFF00, kNavy = 0x800000, kBlack = 0x000000, kWhite = 0xFFFFFF;

struct MarkCase {
    double deviceScale;
    scene::Colour face;
    int width;  // in the button's own pixels
    scene::Colour colour;
};

TEST(Looks, TheFocusMarkCoversTwoDevicePixelsAtLeastAndStandsOutFromItsFace) {
    const MarkCase cases[] = {
        {1, kCyan, 2, kBlack},   {2, kCyan, 2, kBlack},
        {3, kCyan, 2, kBlack},   {1.49, kCyan, 2, kBlack},  // a phone upright
        {0.7, kCyan, 3, kBlack},                            // a small window on a plain screen
        {0.5, kCyan, 4, kBlack}, {1, kNavy, 2, kWhite},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "at " << c.deviceScale << " on 0x" << std::hex << c.face);
        const FocusMark mark = focusMark(65, 33, c.face, c.deviceScale);
        const int w = c.width;
        EXPECT_EQ(mark.bars[0], (Box{3, 3, 62, 3 + w}));
        EXPECT_EQ(mark.bars[1], (Box{3, 30 - w, 62, 30}));
        EXPECT_EQ(mark.bars[2], (Box{3, 3 + w, 3 + w, 30 - w}));
        EXPECT_EQ(mark.bars[3], (Box{62 - w, 3 + w, 62, 30 - w}));
        EXPECT_EQ(mark.colour, c.colour);
    }
}

}  // namespace
}  // namespace velquo::view
