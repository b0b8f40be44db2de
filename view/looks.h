#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scene/caption_lines.h"
#include "scene/form.h"
#include "view/box.h"

namespace velquo::view {

// How the scene is laid out in pixels. A pixel is 15 twips: at 96 dpi one pixel of the
// design is one screen pixel, and a front end scales it by its device-pixel ratio.

// Twips to the nearest whole pixel.
int toPixels(float twips);

// A control's box in whole pixels. Positions stay exact in the scene; each edge is rounded
// only here, so the 20- and 50-twip steps of the jump land on the nearest pixel.
Box pixelBox(const scene::Control& c);

// The form's client area, from its origin.
Box clientBox(const scene::Form& form);

// How far a border `width` pixels wide, centred on a box's edge, reaches outside the box:
// (width - 1) / 2 pixels of it.
int borderOutset(int width);

// Everything a control can touch when drawn: its box, plus the part of a wide shape border
// that lies outside it (Waku(23)'s yellow frame reaches one pixel beyond its box).
Box drawnBounds(const scene::Control& c);

// The ring of a border `width` pixels wide centred on the edge of `box`, as four bars: top,
// bottom, left and right.
std::array<Box, 4> borderBars(const Box& box, int width);

// A label's box without its single flat border, where it has one: where its caption goes.
Box textArea(const scene::Control& label);

// The largest circle that fits a box, centred in it; the box's corners stay untouched.
struct Disc {
    double centreX = 0, centreY = 0;
    int diameter = 0;
};
Disc discIn(const Box& box);
// The radius of the middle of a circle's border `width` pixels wide: the line is centred on
// the circle's edge, borderOutset(width) pixels of it outside.
double borderRadius(const Disc& disc, int width);

// The em of a font in pixels at 96 dpi: points x 96 / 72, so that the ems are the whole 15,
// 16, 21, 32, 37 and 40 pixels the layout was designed with.
int emPixels(const scene::Font& font);

// Bold as the game draws it: the layout's faces have no bold cut, so a bold caption is its
// regular glyphs thickened along their outlines by a stroke this many pixels wide (half of it
// outside each edge) at `emPixels` to the em; 0 for a caption of normal weight. An em over 24
// thickens each stroke of a glyph by the twenty-fourth of the em that FreeType's emboldening
// gives the window's bold, so a bold caption carries the same ink in any engine that draws it.
double boldStroke(const scene::Font& font, double emPixels);

// A wrapped caption is set solid, one em per line, as the layout's Gothic face sets it: the
// full-width padding of the speed words counts lines of this pitch.
int linePitch(const scene::Font& font);

// The colour of a button's face: a graphical button shows its BackColor, a standard one keeps
// the standard face whatever it stores.
scene::Colour buttonFace(const scene::Control& button);

// The mark of the button that holds the keyboard focus: a solid ring inside its face,
// kFocusInset pixels in from the face's edge and kFocusWidth pixels wide (so two device
// pixels on a plain screen, four at twice the density), in black or white, whichever stands
// out more from the face. `face` is the face's colour as shown, 0x00BBGGRR; `deviceScale`
// the device pixels to a pixel of the scene. Where the scene is shown smaller than its design
// size (a page on a phone or in a small window) the ring takes as many whole pixels as cover
// kFocusWidth device pixels, so that it stays as easy to see.
constexpr int kFocusInset = 3;
constexpr int kFocusWidth = 2;
struct FocusMark {
    std::array<Box, 4> bars;  // top, bottom, left, right, in the button's own pixels
    scene::Colour colour;
};
FocusMark focusMark(int buttonWidth, int buttonHeight, scene::Colour face, double deviceScale);

// How far apart two colours (0x00BBGGRR) stand for the eye: the ratio of their relative
// luminances plus 0.05, from 1 (the same) to 21 (black on white).
double contrastRatio(scene::Colour a, scene::Colour b);

// The lines of a label's caption: an AutoSize caption is one line, whatever the box; the
// others wrap to the width of their text area, measured by `width` in pixels.
std::vector<scene::CaptionLine> captionLines(const scene::Control& label,
                                             const std::u32string& caption,
                                             const scene::CaptionWidth& width);

// Where the line `index` of a label's caption, `lineWidth` pixels wide, starts in the label's
// text area `area`, placed by its alignment on a whole pixel; a line that starts below the
// area is not drawn.
struct LinePlace {
    bool drawn = false;
    double left = 0, top = 0;
};
LinePlace placeLine(const scene::Control& label, const Box& area, std::size_t index,
                    double lineWidth);

// A caption set on one line as a front end's fonts set it: its advance and the font's full
// line height, in pixels.
using SetOnOneLine =
    std::function<std::pair<double, double>(const std::string& text, const scene::Font& font)>;
// Fits AutoSize labels as the front end sets their captions: each size rounded up to whole
// pixels, in twips.
scene::TextMeasure autoSizeMeasure(SetOnOneLine set);

// The lower layer of the scene, kept drawn while what lies above it moves: the form's
// BackColor and the controls from the lowest stored up to the highest disc. An antialiased
// disc is rasterised whole however little of it is in the area drawn, so it is worth keeping.
// The ground is the controls from groundStart() to the last stored.
std::size_t groundStart(const scene::Form& form);

}  // namespace velquo::view
