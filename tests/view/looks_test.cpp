#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "scene/art_decoding.h"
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

TEST(Looks, ACaptionsLinesSitInItsBoxByItsAlignment) {
    const std::unique_ptr<scene::Form> form = scene::buildForm();
    // The thank-you's three lines and CO21's one are centred in their boxes; a label laid out
    // to the right keeps each line's end on its box's edge. Line widths are in pixels, as a
    // front end's fonts set them.
    scene::Control rightAligned = (*form)("Last");
    rightAligned.alignment = scene::Alignment::Right;
    struct Case {
        const char* what;
        const scene::Control& label;
        std::vector<double> lineWidths;
    };
    const Case cases[] = {{"the thank-you", (*form)("Last"), {161.5, 100, 33}},
                          {"CO21", (*form)("CO21"), {39.7}},
                          {"the thank-you laid out to the right", rightAligned, {161.5, 100}},
                          {"the meter's speed words, at the left", (*form)("Soku", 2), {40}}};
    for (const Case& c : cases) {
        const Box area = textArea(c.label);
        for (std::size_t i = 0; i < c.lineWidths.size(); ++i) {
            SCOPED_TRACE(testing::Message() << c.what << ", line " << i + 1);
            const double width = c.lineWidths[i];
            const LinePlace at = placeLine(c.label, area, i, width);
            EXPECT_TRUE(at.drawn);
            EXPECT_EQ(at.left, std::round(at.left)) << "a line starts on a whole pixel";
            EXPECT_EQ(at.top, area.top + static_cast<double>(i) * linePitch(c.label.font));
            const double before = at.left - area.left, after = area.right - (at.left + width);
            switch (c.label.alignment) {
                case scene::Alignment::Left:
                    EXPECT_EQ(before, 0);
                    break;
                case scene::Alignment::Centre:
                    EXPECT_LE(std::abs(before - after), 1.0)
                        << "a centred line has as much room on its left as on its right (" << before
                        << " and " << after << " px)";
                    break;
                case scene::Alignment::Right:
                    EXPECT_LT(std::abs(after), 1.0) << "a line laid out to the right ends at the "
                                                    << "box's right edge (" << after << " px off)";
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace velquo::view
