#include "shell/text_layout.h"

#include <string>

#include "scene/caption_lines.h"

namespace velquo::shell {

std::vector<TextLine> wrapCaption(const QString& caption, const QFontMetricsF& metrics,
                                  qreal maxWidth) {
    const std::u32string chars = caption.toStdU32String();
    const auto text = [&](std::size_t first, std::size_t last) {
        return QString::fromUcs4(chars.data() + first, static_cast<qsizetype>(last - first));
    };
    const auto width = [&](std::size_t first, std::size_t last) {
        return metrics.horizontalAdvance(text(first, last));
    };
    std::vector<TextLine> lines;
    for (const scene::CaptionLine& l : scene::breakCaption(chars, width, maxWidth)) {
        QString line = text(l.first, l.last);
        const qreal w = metrics.horizontalAdvance(line);
        lines.push_back({std::move(line), w});
    }
    return lines;
}

}  // namespace velquo::shell
