#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QSize>

#include "scene/form.h"
#include "shell/scene_painter.h"
#include "view/kept_layers.h"

namespace velquo::shell {

// The window's lower layer, kept at device resolution between frames in two images: the
// ground (the background and the lowest controls, up to the highest disc) and the whole
// scene over it. Each is redrawn only where one of its controls' drawn properties changed
// since it was last drawn, the scene from the ground there. A frame copies the scene where
// nothing changed, and draws what changed straight onto the window from the ground. So a
// repaint of the whole window costs a copy whatever the scale, and a step of the jump costs
// the two boxes it touches without drawing the Earth again. The layer outlives its window: a
// new load's first frame redraws only where it differs from the last load's last frame.
class SceneLayer {
  public:
    // Paints `dirty` of the form onto `p`, a device of `logicalSize` at `dpr` device pixels
    // per logical pixel, bringing the layer up to date first.
    void paint(QPainter& p, ScenePainter& painter, const scene::Form& form, const QRegion& dirty,
               QSize logicalSize, qreal dpr);

    // Brings both images up to date with the form, drawing them whole if they were drawn
    // for another size or density.
    void update(ScenePainter& painter, const scene::Form& form, QSize logicalSize, qreal dpr);

    // Whether the layer is drawn for that size and density, for any form.
    bool fits(QSize logicalSize, qreal dpr) const;

  private:
    // Brings the ground up to date; returns where the scene image is stale now.
    QRegion refresh(ScenePainter& painter, const scene::Form& form, QSize logicalSize, qreal dpr);
    // Draws `area` of the scene image from the ground.
    void catchUp(ScenePainter& painter, const scene::Form& form, const QRegion& area);

    QImage ground_, scene_;
    // Where the scene image is behind the form, its place drawn straight onto the window.
    QRegion behind_;
    // Where the two images must be drawn again (view::KeptLayers).
    view::KeptLayers kept_;
};

}  // namespace velquo::shell
