/*
 * Compares a form with the snapshots held from the last update, one for the controls of the ground
 * and one for those above it, and then holds the new snapshots in their place.
 */
#include "view/kept_layers.h"

#include "view/looks.h"

namespace velquo::view {

KeptLayers::Stale KeptLayers::update(const scene::Form& form, std::optional<Box> afresh) {
    const auto controls = form.controls();
    const std::size_t start = groundStart(form);
    SceneSnapshot ground(controls.subspan(start));
    SceneSnapshot above(controls.first(start));
    Stale stale;
    // A fresh start skips the comparison, which would report a programmer error for snapshots of
    // different sizes, such as the empty ones held at first.
    if (afresh) {
        stale.ground = stale.scene = {*afresh};
    } else {
        stale.ground = SceneSnapshot::changedBoxes(groundHeld_, ground);
        stale.scene = stale.ground;
        for (const Box& box : SceneSnapshot::changedBoxes(aboveHeld_, above))
            stale.scene.push_back(box);
    }
    groundHeld_ = std::move(ground);
    aboveHeld_ = std::move(above);
    return stale;
}

}  // namespace velquo::view
