#pragma once

#include <optional>
#include <vector>

#include "scene/form.h"
#include "view/box.h"
#include "view/scene_snapshot.h"

namespace velquo::view {

// A front end keeps the scene drawn between frames in two layers: the ground (the form's
// BackColor and the controls from groundStart() to the last stored) and the whole scene over
// it. This says, after every change, where each must be drawn again: the ground where one of
// its controls changed, and the scene there and where a control above the ground changed,
// the scene being copied from the ground in those boxes before the controls above are drawn.
class KeptLayers {
  public:
    struct Stale {
        std::vector<Box> ground;
        std::vector<Box> scene;  // the ground's boxes among them
    };

    // Where the layers differ from `form` now, and holds them as up to date. `afresh` is the
    // whole area when the front end starts its layers anew (a new window, size or density):
    // then all of it is stale.
    Stale update(const scene::Form& form, std::optional<Box> afresh);

  private:
    SceneSnapshot groundHeld_, aboveHeld_;
};

}  // namespace velquo::view
