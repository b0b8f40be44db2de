#include "shell/pixels.h"

#include <cmath>

#include "scene/units.h"

namespace velquo::shell {

int toPixels(float twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / scene::kTwipsPerPixel));
}

QSize clientPixels(float widthTwips, float heightTwips) {
    return {toPixels(widthTwips), toPixels(heightTwips)};
}

QRect pixelBox(const scene::Control& c) {
    const int x0 = toPixels(c.left);
    const int y0 = toPixels(c.top);
    const int x1 = toPixels(c.left + c.width);
    const int y1 = toPixels(c.top + c.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

QRect drawnBounds(const scene::Control& c) {
    const QRect box = pixelBox(c);
    if (c.kind != scene::Kind::Shape || c.borderWidth <= 1)
        return box;
    // The border is centred on the edge: of a w-pixel line, (w - 1) / 2 pixels lie outside.
    const int out = (c.borderWidth - 1) / 2;
    return box.adjusted(-out, -out, out, out);
}

}  // namespace velquo::shell
