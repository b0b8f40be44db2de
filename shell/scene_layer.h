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
// since it was last drawn, the scene from the ground there; every frame is a copy from the
// scene. So a repaint of the whole window costs a copy whatever the scale, and a step of the
// jump costs the two boxes it touches without drawing the Earth again.
class SceneLayer {
  public:
    // Paints `dirty` of the form onto `p`, a device of `logicalSize` at `dpr` device pixels
    // per logical pixel, bringing the layer up to date first.
    void paint(QPainter& p, ScenePainter& painter, const scene::Form& form, const QRegion& dirty,
               QSize logicalSize, qreal dpr);

    // Brings the layer up to date with the form, drawing it whole if it was drawn for
    // another size or density.
    void update(ScenePainter& painter, const scene::Form& form, QSize logicalSize, qreal dpr);

  private:
    bool fits(QSize logicalSize, qreal dpr) const;

    QImage ground_, scene_;
    // Where the two images must be drawn again (view::KeptLayers).
    view::KeptLayers kept_;
};

}  // namespace velquo::shell
