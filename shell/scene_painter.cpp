/*
 * Draws a form onto a painter by walking its controls from back to front and handing each visible
 * one that touches the dirty region to view::drawControl. That calls back into the fill, disc,
 * circle, caption and picture overrides, which draw through p_, so they work only while a paint is
 * under way. Laid-out captions and scaled pictures are kept in two maps between paints, so a
 * repaint mostly looks up and copies. A caption in its own bold is kept as a picture inside its
 * text block as well.
 */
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
#include "view/draw.h"
#include "view/looks.h"

namespace velquo::shell {

using scene::Control;
using scene::Kind;

ScenePainter::ScenePainter(QPalette system) : system_(std::move(system)) {}

QColor ScenePainter::colour(scene::Colour c) const {
    return toQColor(c, system_);
}

void ScenePainter::paint(QPainter& p, const scene::Form& form, const QRegion& dirty, Part part) {
    // Must be set before the walk below, since the overrides that drawControl calls take no
    // painter of their own.
    p_ = &p;
    const PainterState saved(p);
    if (part != Part::AboveGround) {
        const QColor back = colour(form.backColor);
        for (const QRect& r : dirty) p.fillRect(r, back);
    }

    std::span<const Control> controls = form.controls();
    if (part != Part::Whole) {
        // The first stored control lies on top, so the ground is the tail of the list from `start`
        // and what lies above it is the head. With 10 controls and a start of 7, Ground draws 7 to
        // 9 and AboveGround 0 to 6, with none drawn twice.
        const std::size_t start = view::groundStart(form);
        controls = part == Part::Ground ? controls.subspan(start) : controls.first(start);
    }
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const Control& c = *it;
        if (!c.visible)
            continue;
        // Both tests below rely on these bounds covering all that the control draws; a part
        // outside them could be left stale.
        const QRect bounds = drawnBounds(c);
        if (!dirty.intersects(bounds))
            continue;
        // Drawn box by box, each clipped to itself: under a clip of several boxes Qt draws a
        // picture span by span, several times slower. The controls are walked once however
        // many boxes there are.
        for (const QRect& r : dirty) {
            if (!r.intersects(bounds))
                continue;
            p.setClipRect(r);
            view::drawControl(c, *this);
        }
    }
}

void ScenePainter::fill(const view::Box& box, scene::Colour c) {
    p_->fillRect(toQRect(box), colour(c));
}

namespace {

// The square around the circle, which drawEllipse fills: centre 50 and radius 20 give a left edge
// of 30 and a side of 40.
QRectF circle(const view::Disc& disc, double radius) {
    return {disc.centreX - radius, disc.centreY - radius, 2 * radius, 2 * radius};
}

}  // namespace

void ScenePainter::fillDisc(const view::Disc& disc, scene::Colour c) {
    const PainterState saved(*p_);
    p_->setRenderHint(QPainter::Antialiasing);
    p_->setPen(Qt::NoPen);
    p_->setBrush(colour(c));
    p_->drawEllipse(circle(disc, disc.diameter / 2.0));
}

// The pen is centred on the radius, so half its width falls on either side: radius 20 and width 4
// cover 18 to 22.
void ScenePainter::strokeCircle(const view::Disc& disc, double radius, int width, scene::Colour c) {
    const PainterState saved(*p_);
    p_->setRenderHint(QPainter::Antialiasing);
    p_->setPen(QPen(colour(c), width));
    p_->setBrush(Qt::NoBrush);
    p_->drawEllipse(circle(disc, radius));
}

void ScenePainter::caption(const Control& c, const view::Box& textArea) {
    QPainter& p = *p_;
    const QRect area = toQRect(textArea);
    TextBlock& block = textBlock(c, area.width());
    const PainterState saved(p);
    // Intersected, not replaced: the clip that paint set to the current dirty box must still hold,
    // or text would spill over places that are not being redrawn.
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
        // The first line that is not drawn ends the block, so the lines after it are not tried.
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
    // The block's key leaves out colour and alignment, so they are compared here. A new block has
    // a density of 0, which no real look matches, so its first call fills the picture.
    if (look == block.boldDrawn)
        return block.bold;
    block.bold = QImage((QSizeF(area) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    block.bold.setDevicePixelRatio(dpr);
    block.bold.fill(Qt::transparent);
    QPainter p(&block.bold);
    p.setPen(colour(c.foreColor));
    // Drawn from the origin, since the picture holds only the text area; the caller puts it at the
    // area's corner.
    drawLines(p, block, c, QRect(QPoint(0, 0), area), true);
    block.boldDrawn = look;
    return block.bold;
}

ScenePainter::TextBlock& ScenePainter::textBlock(const Control& c, int areaWidth) {
    // Whatever changes the layout must be in this key. Colour and alignment are not, as they are
    // applied when the lines are drawn.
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
    // The returned reference stays good as the cache grows, since a std::map does not move its
    // entries on insertion.
    return texts_.emplace(key, std::move(block)).first->second;
}

void ScenePainter::picture(const Control& c, const view::Box& pixels) {
    QPainter& p = *p_;
    const QRect box = toQRect(pixels);
    if (!c.stretch)
        scene::programmerError(c.displayName() + " does not stretch its picture to its box");
    const qreal dpr = p.device()->devicePixelRatio();
    // Sized in device pixels, so that the kept image is copied without scaling again: a box 33
    // wide at density 1.5 is 49.5, rounded to 50.
    const QSize device(static_cast<int>(std::lround(box.width() * dpr)),
                       static_cast<int>(std::lround(box.height() * dpr)));
    p.drawImage(box.topLeft(), scaled(c.picture, device, dpr));
}

const QImage& ScenePainter::scaled(const scene::PictureRef& picture, QSize deviceSize, qreal dpr) {
    const PictureKey key{picture->pixels().get(), deviceSize.width(), deviceSize.height()};
    auto it = pictures_.find(key);
    if (it != pictures_.end())
        return it->second.image;

    // A miss is rare (the first load, a new size): drop what belongs to art that nothing
    // else holds any more, a run's that has ended.
    std::erase_if(pictures_,
                  [](const auto& entry) { return entry.second.source.use_count() == 1; });
    QImage image = toQImage(picture->image())
                       .scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // The entry shares ownership of the pixels whose address is its key. The reference returned is
    // to be used at once, since a later miss may drop the entry.
    return pictures_.insert_or_assign(key, ScaledPicture{picture->pixels(), std::move(image)})
        .first->second.image;
}

}  // namespace velquo::shell
