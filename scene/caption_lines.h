#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace velquo::scene {

// East Asian wide and full-width characters: kanji, kana, full-width forms and U+3000.
bool isFullWidth(char32_t c);

// One line of a wrapped caption: the characters [first, last) of the caption.
struct CaptionLine {
    std::size_t first = 0;
    std::size_t last = 0;
};

// The width of the characters [first, last) of a caption, in the front end's own units.
using CaptionWidth = std::function<double(std::size_t first, std::size_t last)>;

// Breaks a label's caption into lines no wider than `maxWidth`, the same way in every front
// end. A line may break before or after any full-width character; a run of half-width
// characters stays whole, and is clipped if it cannot fit. U+3000 is an ordinary full-width
// character: it is never dropped or narrowed, at either end of a line, so a run of it pushes
// the following word down by whole lines. An empty caption is one empty line.
std::vector<CaptionLine> breakCaption(const std::u32string& caption, const CaptionWidth& width,
                                      double maxWidth);

}  // namespace velquo::scene
