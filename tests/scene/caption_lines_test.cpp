#include "scene/caption_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquo::scene {
namespace {

// A full-width character is two units wide and any other one unit, as in a monospaced face.
std::vector<std::u32string> wrapped(const std::u32string& caption, double maxWidth) {
    const auto width = [&](std::size_t first, std::size_t last) {
        double w = 0;
        for (std::size_t i = first; i < last; ++i) w += isFullWidth(caption[i]) ? 2 : 1;
        return w;
    };
    std::vector<std::u32string> lines;
    for (const CaptionLine& l : breakCaption(caption, width, maxWidth)) {
        lines.push_back(caption.substr(l.first, l.last - l.first));
    }
    return lines;
}

TEST(CaptionLines, BreakTable) {
    struct Case {
        std::u32string caption;
        double maxWidth;
        std::vector<std::u32string> lines;
    };
    const Case cases[] = {
        {U"", 8, {U""}},
        {U"低速", 8, {U"低速"}},
        // Ideographic spaces fill whole lines ahead of the word, never dropped at a break.
        {U"\u3000\u3000\u3000\u3000\u3000\u3000低速",
         8,
         {U"\u3000\u3000\u3000\u3000", U"\u3000\u3000低速"}},
        {U"\u3000\u3000\u3000\u3000低速", 8, {U"\u3000\u3000\u3000\u3000", U"低速"}},
        // A half-width run stays whole even where it is too wide, and is clipped instead.
        {U"CO2CO2", 4, {U"CO2CO2"}},
        {U"ab漢字cd", 4, {U"ab漢", U"字cd"}},
        {U"ab漢字cd", 3, {U"ab", U"漢", U"字", U"cd"}},
        {U"漢字かな", 5, {U"漢字", U"かな"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrapped(c.caption, c.maxWidth), c.lines)
            << "caption of " << c.caption.size() << " characters in " << c.maxWidth;
    }
}

}  // namespace
}  // namespace velquo::scene
