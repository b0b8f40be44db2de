#pragma once

#include <QRect>
#include <QRegion>
#include <span>

#include "scene/control.h"
#include "view/box.h"
#include "view/scene_snapshot.h"

namespace velquo::shell {

// A box of the view in Qt's terms, in logical pixels; Qt's device-pixel ratio scales it on
// denser screens.
QRect toQRect(const view::Box& box);
view::Box toView(const QRect& rect);

// A control's box and everything it can touch when drawn, as the view lays them out.
QRect pixelBox(const scene::Control& c);
QRect drawnBounds(const scene::Control& c);

// The boxes of the view as one area.
QRegion toQRegion(std::span<const view::Box> boxes);
// The area whose picture differs between two snapshots of the same load.
QRegion changedRegion(const view::SceneSnapshot& before, const view::SceneSnapshot& after);

}  // namespace velquo::shell
