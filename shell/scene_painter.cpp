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

namespace velquo::shell {

using scene::Control;
using scene::Kind;

namespace {

// The ring of a border `width` pixels wide centred on the edge of `box`, as four bars.
void fillRectBorder(QPainter& p, const QRect& box, int width, const QColor& colour) {
    const int out = (width - 1) / 2;
    const QRect r = box.adjusted(-out, -out, out, out);
    p.fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
    p.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), colour);
    p.fillRect(QRect(r.left(), r.top() + width, width, r.height() - 2 * width), colour);
    p.fillRect(QRect(r.right() - width + 1, r.top() + width, width, r.height() - 2 * width),
               colour);
}

}  // namespace

ScenePainter::ScenePainter(QPalette system) : system_(std::move(system)) {}

QColor ScenePainter::colour(scene::Colour c) const {
    return toQColor(c, system_);
}

std::size_t ScenePainter::groundStart(const scene::Form& form) {
    const auto controls = form.controls();
    const auto disc = std::ranges::find_if(controls, [](const Control& c) {
        return c.kind == Kind::Shape && c.shape == scene::ShapeKind::Circle;
    });
    return static_cast<std::size_t>(disc - controls.begin());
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
        const std::size_t start = groundStart(form);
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
            fillRectBorder(p, box, c.borderWidth, colour(c.borderColor));
        return;
    }

    // The largest circle that fits the box, centred in it; the box's corners stay untouched.
    const int d = std::min(box.width(), box.height());
    const QRectF disc(box.left() + (box.width() - d) / 2.0, box.top() + (box.height() - d) / 2.0, d,
                      d);
    const PainterState saved(p);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const auto& [filled, fill] :
         {std::pair{c.backStyle == scene::BackStyle::Opaque, c.backColor},
          std::pair{c.fillStyle == scene::FillStyle::Solid, c.fillColor}}) {
        if (!filled)
            continue;
        p.setBrush(colour(fill));
        p.drawEllipse(disc);
    }
    if (c.borderWidth > 0) {
        const int out = (c.borderWidth - 1) / 2;
        const qreal inset = c.borderWidth / 2.0 - out;
        p.setPen(QPen(colour(c.borderColor), c.borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
    }
}

void ScenePainter::paintLabel(QPainter& p, const Control& c) {
    const QRect box = pixelBox(c);
    if (c.backStyle == scene::BackStyle::Opaque)
        p.fillRect(box, colour(c.backColor));
    QRect area = box;
    if (c.borderStyle == scene::BorderStyle::FixedSingle) {
        fillRectBorder(p, box, 1, colour(scene::sys::WindowText));
        area = box.adjusted(1, 1, -1, -1);
    }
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
    qreal top = area.top();
    for (const TextLineCache& line : block.lines) {
        if (top >= area.top() + area.height())
            break;
        qreal x = area.left();
        if (c.alignment == scene::Alignment::Centre)
            x += std::round((area.width() - line.width) / 2);
        if (c.alignment == scene::Alignment::Right)
            x += std::round(area.width() - line.width);
        if (ownBold)
            drawBoldText(p, QPointF(x, top), block.font, line.text.text());
        else
            p.drawStaticText(QPointF(x, top), line.text);
        top += block.pitch;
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
    // An AutoSize caption is one line, whatever the box; the others wrap to the text area.
    const int wrapWidth = c.autoSize ? -1 : areaWidth;
    const TextKey key{c.caption, c.font.face, c.font.points, c.font.weight, wrapWidth};
    auto it = texts_.find(key);
    if (it != texts_.end())
        return it->second;

    TextBlock block;
    const QString caption = QString::fromStdString(c.caption);
    block.font = fontFor(c.font, caption);
    block.pitch = linePitch(block.font);
    const QFontMetricsF metrics(block.font);
    std::vector<TextLine> lines =
        c.autoSize ? std::vector<TextLine>{{caption, metrics.horizontalAdvance(caption)}}
                   : wrapCaption(caption, metrics, wrapWidth);
    for (TextLine& l : lines) {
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
