/*
 * Translates between the view's boxes, held as edges, and Qt's rectangles, held as corner and
 * size; layout and change detection stay with the view.
 */
#include "shell/pixels.h"

#include "view/looks.h"

namespace velquo::shell {

QRect toQRect(const view::Box& box) {
    return {box.left, box.top, box.width(), box.height()};
}

view::Box toView(const QRect& rect) {
    // QRect::right() is left + width - 1, so the edges are summed instead: left 10, width 5 gives
    // 15, not 14.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QRegion toQRegion(std::span<const view::Box> boxes) {
    QRegion region;
    // Overlapping boxes merge; an empty span yields an empty region.
    for (const view::Box& box : boxes) region += toQRect(box);
    return region;
}

QRect pixelBox(const scene::Control& c) {
    return toQRect(view::pixelBox(c));
}

QRect drawnBounds(const scene::Control& c) {
    return toQRect(view::drawnBounds(c));
}

QRegion changedRegion(const view::SceneSnapshot& before, const view::SceneSnapshot& after) {
    return toQRegion(view::SceneSnapshot::changedBoxes(before, after));
}

}  // namespace velquo::shell
