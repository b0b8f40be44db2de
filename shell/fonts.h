#pragma once

#include <QFont>

#include "scene/font.h"
#include "scene/form.h"

namespace velquo::shell {

// Tells Qt which installed faces stand in for the two faces the layout names, which are
// rarely installed outside Windows. Call once, before the first form is built.
void registerFontSubstitutes();

// The layout's font in the first installed face that stands in for it (in the layout's own
// face, left to Qt's substitution, where none is), at the view's em in logical pixels.
QFont toQFont(const scene::Font& font);

// The font that draws `text`: the face that stands in for the layout's alone when it has a
// glyph for every character, so Qt neither looks for nor loads faces to fall back on; with
// Qt's fallbacks otherwise, so that no character goes missing on a desktop without it.
QFont fontFor(const scene::Font& font, const QString& text);

// Fits AutoSize labels (view::autoSizeMeasure) to their captions as the window sets them: the
// advance of the caption and the font's full line height.
scene::TextMeasure autoSizeMeasure();

}  // namespace velquo::shell
