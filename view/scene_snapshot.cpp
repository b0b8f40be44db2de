/*
 * Records the drawn properties of a run of controls and compares two such records, position by
 * position, to find the boxes to repaint.
 */
#include "view/scene_snapshot.h"

#include "scene/programmer_error.h"
#include "view/looks.h"

namespace velquo::view {

SceneSnapshot::SceneSnapshot(std::span<const scene::Control> controls) {
    drawn_.reserve(controls.size());
    for (const scene::Control& c : controls) {
        if (!c.isDrawn())
            continue;
        // The values must stay in the order of Drawn's fields; two colours swapped here would
        // still compile.
        drawn_.push_back({drawnBounds(c), c.visible, c.enabled, c.backColor, c.foreColor,
                          c.fillColor, c.borderColor, c.backStyle, c.borderStyle, c.alignment,
                          c.fillStyle, c.borderWidth, c.style, c.shape,
                          c.picture ? c.picture->handle() : 0});
    }
}

std::vector<Box> SceneSnapshot::changedBoxes(const SceneSnapshot& before,
                                             const SceneSnapshot& after) {
    // Records are paired by index, so both snapshots must cover the same controls.
    if (before.drawn_.size() != after.drawn_.size())
        scene::programmerError("the changed area between snapshots of two different loads");
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < after.drawn_.size(); ++i) {
        const Drawn& was = before.drawn_[i];
        const Drawn& is = after.drawn_[i];
        if (was == is || (!was.visible && !is.visible))
            continue;
        // A move gives the old and the new box, a change in place gives one, and a control just
        // hidden gives its old box so that what lay under it is drawn again.
        if (was.visible)
            boxes.push_back(was.bounds);
        if (is.visible && (!was.visible || is.bounds != was.bounds))
            boxes.push_back(is.bounds);
    }
    return boxes;
}

}  // namespace velquo::view
