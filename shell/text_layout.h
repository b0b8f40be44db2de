#pragma once

#include <QFontMetricsF>
#include <QString>
#include <vector>

namespace velquo::shell {

// East Asian wide and full-width characters: kanji, kana, full-width forms and U+3000.
bool isFullWidth(char32_t c);

struct TextLine {
    QString text;
    qreal width = 0;
};

// Breaks a caption into lines no wider than `maxWidth`. A line may break before or after any
// full-width character; a run of half-width characters stays whole, and is clipped if it
// cannot fit.
// U+3000 is an ordinary full-width character: it is never dropped or narrowed, at either
// end of a line, so a run of it pushes the following word down by whole lines.
std::vector<TextLine> wrapCaption(const QString& caption, const QFontMetricsF& metrics,
                                  qreal maxWidth);

}  // namespace velquo::shell
