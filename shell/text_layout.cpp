/*
 * Turns a caption into measured lines: both entry points share one routine and differ only in the
 * rule that chooses the breaks.
 */
#include "shell/text_layout.h"

#include <string>

#include "scene/caption_lines.h"
#include "view/looks.h"

namespace velquo::shell {

namespace {

// Sets the lines that `breakLines` finds in a caption, measuring with `metrics`.
template <class BreakLines>
std::vector<TextLine> setLines(const QString& caption, const QFontMetricsF& metrics,
                               BreakLines breakLines) {
    // In UTF-32 each index is one whole code point, so a break cannot split a surrogate pair.
    const std::u32string chars = caption.toStdU32String();
    // The range excludes its end: 2 to 5 is three characters.
    const auto text = [&](std::size_t first, std::size_t last) {
        return QString::fromUcs4(chars.data() + first, static_cast<qsizetype>(last - first));
    };
    const scene::CaptionWidth width = [&](std::size_t first, std::size_t last) {
        return metrics.horizontalAdvance(text(first, last));
    };
    std::vector<TextLine> lines;
    for (const scene::CaptionLine& l : breakLines(chars, width)) {
        QString line = text(l.first, l.last);
        // The finished line is measured as a whole, because kerning and shaping can make its width
        // differ from the sum of its parts. This must come before the string is moved away.
        const qreal w = metrics.horizontalAdvance(line);
        lines.push_back({std::move(line), w});
    }
    return lines;
}

}  // namespace

std::vector<TextLine> wrapCaption(const QString& caption, const QFontMetricsF& metrics,
                                  qreal maxWidth) {
    return setLines(caption, metrics, [maxWidth](const std::u32string& chars, const auto& width) {
        return scene::breakCaption(chars, width, maxWidth);
    });
}

std::vector<TextLine> captionLines(const scene::Control& label, const QString& caption,
                                   const QFontMetricsF& metrics) {
    return setLines(caption, metrics, [&label](const std::u32string& chars, const auto& width) {
        return view::captionLines(label, chars, width);
    });
}

}  // namespace velquo::shell
