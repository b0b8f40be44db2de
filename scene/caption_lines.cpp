/*
 * Sorts characters into full-width or not by a table of inclusive code point ranges, and uses that
 * to wrap a caption greedily with the caller's width function.
 */
#include "scene/caption_lines.h"

namespace velquo::scene {

bool isFullWidth(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kWide[] = {
        {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
    };
    for (const Range& r : kWide) {
        if (c >= r.first && c <= r.last)
            return true;
    }
    return false;
}

std::vector<CaptionLine> breakCaption(const std::u32string& caption, const CaptionWidth& width,
                                      double maxWidth) {
    const std::size_t size = caption.size();
    std::vector<CaptionLine> lines;
    std::size_t start = 0;
    std::size_t lastBreak = 0;  // the latest place after `start` where the line may end
    for (std::size_t i = 1; i <= size; ++i) {
        // With maxWidth 2 and four full-width characters of width 1, i = 3 measures 3, so [0, 2)
        // is pushed and [2, 4) is left for the end. Without the second test, a run too long to fit
        // would add empty lines.
        if (width(start, i) > maxWidth && lastBreak > start) {
            lines.push_back({start, lastBreak});
            start = lastBreak;
        }
        if (i < size && (isFullWidth(caption[i - 1]) || isFullWidth(caption[i])))
            lastBreak = i;
    }
    if (start < size || lines.empty())
        lines.push_back({start, size});
    return lines;
}

}  // namespace velquo::scene
