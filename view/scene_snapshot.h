#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scene/form.h"
#include "view/box.h"

namespace velquo::view {

// What the screen shows of each drawn control at one moment of a load. Taken after every
// delivered event, so a front end repaints only the controls a handler changed.
class SceneSnapshot {
  public:
    SceneSnapshot() = default;
    explicit SceneSnapshot(const scene::Form& form) : SceneSnapshot(form.controls()) {}
    // Of some of the form's controls only, in stored order.
    explicit SceneSnapshot(std::span<const scene::Control> controls);

    // The area whose picture differs between two snapshots of the same load: for every
    // control whose drawn properties differ, where it was drawn before and where it is drawn
    // now. A control that moves thus leaves no trace, and a write of the same value costs no
    // repaint.
    // The boxes may overlap.
    static std::vector<Box> changedBoxes(const SceneSnapshot& before, const SceneSnapshot& after);

  private:
    // Captions and fonts are left out: no handler writes them, and copying their text after
    // every event would be the only allocation on this path.
    struct Drawn {
        Box bounds;
        bool visible = false;
        bool enabled = false;
        scene::Colour backColor = 0, foreColor = 0, fillColor = 0, borderColor = 0;
        scene::BackStyle backStyle{};
        scene::BorderStyle borderStyle{};
        scene::Alignment alignment{};
        scene::FillStyle fillStyle{};
        int borderWidth = 0;
        scene::ButtonStyle style{};
        scene::ShapeKind shape = scene::ShapeKind::Rectangle;
        std::int32_t picture = 0;  // the picture's Handle; pictures are told apart by identity

        bool operator==(const Drawn&) const = default;
    };
    std::vector<Drawn> drawn_;
};

}  // namespace velquo::view
