#pragma once

#include <QRect>
#include <QSize>

#include "scene/control.h"

namespace velquo::shell {

// Converts twips to logical pixels; at 96 dpi one logical pixel is one screen pixel, and Qt's
// device-pixel ratio scales it on denser screens.
int toPixels(float twips);
QSize clientPixels(float widthTwips, float heightTwips);

// A control's box in whole logical pixels. Positions stay exact in the scene; each edge is
// rounded only here, so the 20- and 50-twip steps of the jump land on the nearest pixel.
QRect pixelBox(const scene::Control& c);

// Everything a control can touch when drawn: its box, plus the part of a wide shape border
// that lies outside it (Waku(23)'s yellow frame reaches one pixel beyond its box).
QRect drawnBounds(const scene::Control& c);

}  // namespace velquo::shell
