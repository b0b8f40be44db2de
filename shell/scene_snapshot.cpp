/*
 * Records how each drawn control looks and compares two records, place by place, to find the area
 * that must be painted again.
 */
#include "shell/scene_snapshot.h"

#include "scene/programmer_error.h"
#include "shell/pixels.h"

namespace velquo::shell {

SceneSnapshot::SceneSnapshot(std::span<const scene::Control> controls) {
    drawn_.reserve(controls.size());
    for (const scene::Control& c : controls) {
        if (!c.isDrawn())
            continue;
        drawn_.push_back({drawnBounds(c), c.visible, c.enabled, c.backColor, c.foreColor,
                          c.fillColor, c.borderColor, c.backStyle, c.borderStyle, c.alignment,
                          c.fillStyle, c.borderWidth, c.style, c.shape,
                          c.picture ? c.picture->handle() : 0});
    }
}

QRegion SceneSnapshot::changedRegion(const SceneSnapshot& before, const SceneSnapshot& after) {
    // Controls are matched by index alone, so the lists must be equally long.
    if (before.drawn_.size() != after.drawn_.size())
        scene::programmerError("the changed area between snapshots of two different loads");
    QRegion region;
    for (std::size_t i = 0; i < after.drawn_.size(); ++i) {
        const Drawn& was = before.drawn_[i];
        const Drawn& is = after.drawn_[i];
        // A change to a control hidden in both snapshots shows nowhere.
        if (was == is || (!was.visible && !is.visible))
            continue;
        // Both places count: the old one to uncover what lay beneath, the new one to draw the
        // control.
        if (was.visible)
            region += was.bounds;
        if (is.visible)
            region += is.bounds;
    }
    return region;
}

}  // namespace velquo::shell
