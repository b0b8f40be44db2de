#pragma once

#include <QFontMetricsF>
#include <QString>
#include <vector>

namespace velquo::shell {

struct TextLine {
    QString text;
    qreal width = 0;
};

// Breaks a caption into lines no wider than `maxWidth` as scene::breakCaption does, measured
// in the font of `metrics`.
std::vector<TextLine> wrapCaption(const QString& caption, const QFontMetricsF& metrics,
                                  qreal maxWidth);

}  // namespace velquo::shell
