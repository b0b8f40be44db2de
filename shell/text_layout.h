#pragma once

#include <QFontMetricsF>
#include <QString>
#include <vector>

#include "scene/control.h"

namespace velquo::shell {

struct TextLine {
    QString text;
    qreal width = 0;
};

// Breaks a caption into lines no wider than `maxWidth` as scene::breakCaption does, measured
// in the font of `metrics`.
std::vector<TextLine> wrapCaption(const QString& caption, const QFontMetricsF& metrics,
                                  qreal maxWidth);

// The lines of a label's caption as the view sets them (view::captionLines), measured in the
// font of `metrics`.
std::vector<TextLine> captionLines(const scene::Control& label, const QString& caption,
                                   const QFontMetricsF& metrics);

}  // namespace velquo::shell
