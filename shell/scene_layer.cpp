#include "shell/scene_layer.h"

#include <QTransform>
#include <cmath>

#include "shell/painter_state.h"
#include "shell/pixels.h"
#include "view/looks.h"

namespace velquo::shell {

namespace {

// Copies `area` (logical pixels) of `from` onto `p`, pixel for pixel: in device pixels, so
// that the copy is a plain copy of rows at any density. Each box is clipped to itself: under
// a clip of several boxes (a step of the jump, or the window's own paint region) Qt copies
// span by span, several times slower.
void copyArea(QPainter& p, const QImage& from, const QRegion& area) {
    const qreal dpr = from.devicePixelRatio();
    const PainterState saved(p);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    for (const QRect& r : area) {
        const QRect device =
            QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr).toAlignedRect();
        p.setClipRect(device);
        p.drawImage(device, from, device);
    }
}

QSize deviceSize(QSize logicalSize, qreal dpr) {
    return {static_cast<int>(std::ceil(logicalSize.width() * dpr)),
            static_cast<int>(std::ceil(logicalSize.height() * dpr))};
}

}  // namespace

bool SceneLayer::fits(QSize logicalSize, qreal dpr) const {
    return scene_.size() == deviceSize(logicalSize, dpr) && scene_.devicePixelRatio() == dpr;
}

void SceneLayer::paint(QPainter& p, ScenePainter& painter, const scene::Form& form,
                       const QRegion& dirty, QSize logicalSize, qreal dpr) {
    // What changed since the last frame and is shown now is drawn straight onto the window:
    // the ground copied, the controls above it drawn over, with no copy through the scene
    // image. A step of the jump thus blends Hero once, onto the window. The scene image is
    // left behind there until a frame shows that place unchanged, and catches up then.
    const QRegion changed = refresh(painter, form, logicalSize, dpr);
    const QRegion straight = changed & dirty;
    behind_ += changed;
    catchUp(painter, form, (behind_ & dirty) - straight);
    behind_ -= dirty - straight;
    copyArea(p, scene_, dirty - straight);
    if (straight.isEmpty())
        return;
    copyArea(p, ground_, straight);
    painter.paint(p, form, straight, ScenePainter::Part::AboveGround);
}

void SceneLayer::update(ScenePainter& painter, const scene::Form& form, QSize logicalSize,
                        qreal dpr) {
    behind_ += refresh(painter, form, logicalSize, dpr);
    catchUp(painter, form, behind_);
    behind_ = {};
}

void SceneLayer::catchUp(ScenePainter& painter, const scene::Form& form, const QRegion& area) {
    if (area.isEmpty())
        return;
    QPainter s(&scene_);
    copyArea(s, ground_, area);
    painter.paint(s, form, area, ScenePainter::Part::AboveGround);
}

QRegion SceneLayer::refresh(ScenePainter& painter, const scene::Form& form, QSize logicalSize,
                            qreal dpr) {
    std::optional<view::Box> afresh;
    if (!fits(logicalSize, dpr)) {
        // A new window, a resize or a move to a screen of another density: start afresh.
        for (QImage* image : {&ground_, &scene_}) {
            *image = QImage(deviceSize(logicalSize, dpr), QImage::Format_RGB32);
            image->setDevicePixelRatio(dpr);
        }
        afresh = toView(QRect(QPoint(0, 0), logicalSize));
        behind_ = {};
    }
    const view::KeptLayers::Stale stale = kept_.update(form, afresh);
    const QRegion groundStale = toQRegion(stale.ground);
    if (!groundStale.isEmpty()) {
        QPainter g(&ground_);
        painter.paint(g, form, groundStale, ScenePainter::Part::Ground);
    }
    return toQRegion(stale.scene);
}

}  // namespace velquo::shell
