#include "shell/text_layout.h"

#include <string>

namespace velquo::shell {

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

std::vector<TextLine> wrapCaption(const QString& caption, const QFontMetricsF& metrics,
                                  qreal maxWidth) {
    const std::u32string chars = caption.toStdU32String();
    const auto size = static_cast<qsizetype>(chars.size());
    const auto text = [&](qsizetype from, qsizetype to) {
        return QString::fromUcs4(chars.data() + from, to - from);
    };
    std::vector<TextLine> lines;
    qsizetype start = 0;
    qsizetype lastBreak = 0;  // the latest place after `start` where the line may end
    for (qsizetype i = 1; i <= size; ++i) {
        if (metrics.horizontalAdvance(text(start, i)) > maxWidth && lastBreak > start) {
            const QString line = text(start, lastBreak);
            lines.push_back({line, metrics.horizontalAdvance(line)});
            start = lastBreak;
        }
        const auto at = static_cast<std::size_t>(i);
        if (i < size && (isFullWidth(chars[at - 1]) || isFullWidth(chars[at]))) {
            lastBreak = i;
        }
    }
    if (start < size || lines.empty()) {
        const QString line = text(start, size);
        lines.push_back({line, metrics.horizontalAdvance(line)});
    }
    return lines;
}

}  // namespace velquo::shell
