#include "shell/scene_painter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <span>

#include "scene/programmer_error.h"
#include "shell/bold_text.h"
#include "shell/colours.h"
#include "shell/fonts.h"
#include "shell/painter_state.h"
#include "shell/pixels.h"
#include "shell/scene_image.h"
#include "shell/text_layout.h"
#include "view/looks.h"

namespace velquo::shell {

using scene::Control;
using scene::Kind;

namespace {

void fillBorder(QPainter& p, const QRect& box, int width, const QColor& colour) {
    for (const view::Box& bar : view::borderBars(toView(box), width))
        p.fillRect(toQRect(bar), colour);
}

}  // namespace

ScenePainter::ScenePainter(QPalette system) : system_(std::move(system)) {}

QColor ScenePainter::colour(scene::Colour c) const {
    return toQColor(c, system_);
}

void ScenePainter::paint(QPainter& p, const scene::Form& form, const QRegion& dirty, Part part) {
    const PainterState saved(p);
    p.setClipRegion(dirty);
    if (part != Part::AboveGround) {
        const QColor back = colour(form.backColor);
        for (const QRect& r : dirty) p.fillRect(r, back);
    }

    std::span<const Control> controls = form.controls();
    if (part != Part::Whole) {
        const std::size_t start = view::groundStart(form);
        controls = part == Part::Ground ? controls.subspan(start) : controls.first(start);
    }
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const Control& c = *it;
        if (!c.visible || !dirty.intersects(drawnBounds(c)))
            continue;
        switch (c.kind) {
            case Kind::Shape:
                paintShape(p, c);
                break;
            case Kind::Label:
                paintLabel(p, c);
                break;
            case Kind::Image:
                paintImage(p, c);
                break;
            case Kind::CommandButton:
            case Kind::TextBox:
            case Kind::Timer:
                break;
        }
    }
}

void ScenePainter::paintShape(QPainter& p, const Control& c) const {
    const QRect box = pixelBox(c);
    if (c.shape == scene::ShapeKind::Rectangle) {
        if (c.backStyle == scene::BackStyle::Opaque)
            p.fillRect(box, colour(c.backColor));
        if (c.fillStyle == scene::FillStyle::Solid)
            p.fillRect(box, colour(c.fillColor));
        if (c.borderWidth > 0)
            fillBorder(p, box, c.borderWidth, colour(c.borderColor));
        return;
    }

    const view::Disc d = view::discIn(toView(box));
    const auto circle = [&d](double radius) {
        return QRectF(d.centreX - radius, d.centreY - radius, 2 * radius, 2 * radius);
    };
    const PainterState saved(p);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const auto& [filled, fill] :
         {std::pair{c.backStyle == scene::BackStyle::Opaque, c.backColor},
          std::pair{c.fillStyle == scene::FillStyle::Solid, c.fillColor}}) {
        if (!filled)
            continue;
        p.setBrush(colour(fill));
        p.drawEllipse(circle(d.diameter / 2.0));
    }
    if (c.borderWidth > 0) {
        p.setPen(QPen(colour(c.borderColor), c.borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle(view::borderRadius(d, c.borderWidth)));
    }
}

void ScenePainter::paintLabel(QPainter& p, const Control& c) {
    const QRect box = pixelBox(c);
    if (c.backStyle == scene::BackStyle::Opaque)
        p.fillRect(box, colour(c.backColor));
    if (c.borderStyle == scene::BorderStyle::FixedSingle)
        fillBorder(p, box, 1, colour(scene::sys::WindowText));
    const QRect area = toQRect(view::textArea(c));
    if (c.caption.empty() || area.isEmpty())
        return;

    TextBlock& block = textBlock(c, area.width());
    const PainterState saved(p);
    p.setClipRect(area, Qt::IntersectClip);
    if (drawsOwnBold(p, block.font)) {
        p.drawImage(area.topLeft(), boldCaption(block, c, area.size(), devicePixelsPerPixel(p)));
        return;
    }
    p.setFont(block.font);
    p.setPen(colour(c.foreColor));
    drawLines(p, block, c, area, false);
}

// The lines of `block` in `area`, each placed by the label's alignment.
void ScenePainter::drawLines(QPainter& p, const TextBlock& block, const Control& c,
                             const QRect& area, bool ownBold) {
    const view::Box box = toView(area);
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        const TextLineCache& line = block.lines[i];
        const view::LinePlace at = view::placeLine(c, box, i, line.width);
        if (!at.drawn)
            break;
        if (ownBold)
            drawBoldText(p, QPointF(at.left, at.top), block.font, line.text.text());
        else
            p.drawStaticText(QPointF(at.left, at.top), line.text);
    }
}

const QImage& ScenePainter::boldCaption(TextBlock& block, const Control& c, QSize area, qreal dpr) {
    // Filling the outlines of large text costs milliseconds at a dense scale, and the
    // thank-you is drawn again at every step of its scroll: each caption in its own bold is
    // filled once into a picture of its own, and copied from there.
    const BoldLook look{area, dpr, colour(c.foreColor).rgba(), c.alignment};
    if (look == block.boldDrawn)
        return block.bold;
    block.bold = QImage((QSizeF(area) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    block.bold.setDevicePixelRatio(dpr);
    block.bold.fill(Qt::transparent);
    QPainter p(&block.bold);
    p.setPen(colour(c.foreColor));
    drawLines(p, block, c, QRect(QPoint(0, 0), area), true);
    block.boldDrawn = look;
    return block.bold;
}

ScenePainter::TextBlock& ScenePainter::textBlock(const Control& c, int areaWidth) {
    const TextKey key{c.caption, c.font.face, c.font.points, c.font.weight, areaWidth};
    auto it = texts_.find(key);
    if (it != texts_.end())
        return it->second;

    TextBlock block;
    const QString caption = QString::fromStdString(c.caption);
    block.font = fontFor(c.font, caption);
    for (TextLine& l : captionLines(c, caption, QFontMetricsF(block.font))) {
        QStaticText text(l.text);
        text.setTextFormat(Qt::PlainText);
        text.setPerformanceHint(QStaticText::AggressiveCaching);
        text.prepare(QTransform(), block.font);
        block.lines.push_back({std::move(text), l.width});
    }
    return texts_.emplace(key, std::move(block)).first->second;
}

void ScenePainter::paintImage(QPainter& p, const Control& c) {
    if (!c.picture || c.picture->image().empty())
        return;
    const QRect box = pixelBox(c);
    if (box.isEmpty())
        return;
    if (!c.stretch)
        scene::programmerError(c.displayName() + " does not stretch its picture to its box");
    const qreal dpr = p.device()->devicePixelRatio();
    const QSize device(static_cast<int>(std::lround(box.width() * dpr)),
                       static_cast<int>(std::lround(box.height() * dpr)));
    p.drawImage(box.topLeft(), scaled(c.picture, device, dpr));
}

const QImage& ScenePainter::scaled(const scene::PictureRef& picture, QSize deviceSize, qreal dpr) {
    const PictureKey key{picture->handle(), deviceSize.width(), deviceSize.height()};
    auto it = pictures_.find(key);
    if (it != pictures_.end() && it->second.source.lock() == picture)
        return it->second.image;

    // A miss is rare (a new load or a new size): drop what belongs to pictures now gone.
    std::erase_if(pictures_, [](const auto& entry) { return entry.second.source.expired(); });
    QImage image = toQImage(picture->image())
                       .scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    return pictures_.insert_or_assign(key, ScaledPicture{picture, std::move(image)})
        .first->second.image;
}

}  // namespace velquo::shell
