#pragma once

#include <QFont>

#include "scene/font.h"
#include "scene/form.h"

namespace velquo::shell {

// Tells Qt which installed faces stand in for the two faces the layout names, which are
// rarely installed outside Windows. Call once, before the first form is built.
void registerFontSubstitutes();

// The layout's font in the first installed face that stands in for it (in the layout's own
// face, left to Qt's substitution, where none is), in logical pixels: points x 96 / 72, so
// the ems are the whole 15, 16, 21, 32, 37 and 40 pixels the layout was designed with.
QFont toQFont(const scene::Font& font);

// The font that draws `text`: the face that stands in for the layout's alone when it has a
// glyph for every character, so Qt neither looks for nor loads faces to fall back on; with
// Qt's fallbacks otherwise, so that no character goes missing on a desktop without it.
QFont fontFor(const scene::Font& font, const QString& text);

// Wrapped captions are set solid, one em per line, as the layout's Gothic face sets them:
// the full-width padding of the speed words counts lines of this pitch.
qreal linePitch(const QFont& font);

// Measures a caption on one line for AutoSize labels: its advance and the font's full line
// height, each rounded up to whole pixels and given in twips.
scene::TextMeasure autoSizeMeasure();

}  // namespace velquo::shell
