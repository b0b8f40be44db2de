/*
 * Turns one control into calls on the Primitives a front end supplies, picking the calls by the
 * control's kind. Within a control they run from back to front, since a later call paints over an
 * earlier one. Nothing is kept between calls and `visible` is not looked at here, so the caller
 * must leave out hidden controls and call for the lowest control first.
 */
#include "view/draw.h"

namespace velquo::view {

namespace {

void fillBorder(Primitives& p, const Box& box, int width, scene::Colour colour) {
    for (const Box& bar : borderBars(box, width)) p.fill(bar, colour);
}

void drawShape(const scene::Control& c, Primitives& p) {
    const Box box = pixelBox(c);
    const bool back = c.backStyle == scene::BackStyle::Opaque;
    const bool filled = c.fillStyle == scene::FillStyle::Solid;
    if (c.shape == scene::ShapeKind::Rectangle) {
        if (back)
            p.fill(box, c.backColor);
        if (filled)
            p.fill(box, c.fillColor);
        if (c.borderWidth > 0)
            fillBorder(p, box, c.borderWidth, c.borderColor);
        return;
    }
    // A shape that is not a rectangle is drawn as the disc fitted to its box, so even an opaque
    // BackColor leaves the box's corners unpainted.
    const Disc disc = discIn(box);
    if (back)
        p.fillDisc(disc, c.backColor);
    if (filled)
        p.fillDisc(disc, c.fillColor);
    if (c.borderWidth > 0)
        p.strokeCircle(disc, borderRadius(disc, c.borderWidth), c.borderWidth, c.borderColor);
}

void drawLabel(const scene::Control& c, Primitives& p) {
    const Box box = pixelBox(c);
    if (c.backStyle == scene::BackStyle::Opaque)
        p.fill(box, c.backColor);
    if (c.borderStyle == scene::BorderStyle::FixedSingle)
        fillBorder(p, box, 1, scene::sys::WindowText);
    const Box area = textArea(c);
    if (!c.caption.empty() && !area.empty())
        p.caption(c, area);
}

void drawImage(const scene::Control& c, Primitives& p) {
    const Box box = pixelBox(c);
    // The pointer is tested before the image behind it is read; a control with no picture, or with
    // an empty one, draws nothing.
    if (c.picture && !c.picture->image().empty() && !box.empty())
        p.picture(c, box);
}

}  // namespace

void drawControl(const scene::Control& c, Primitives& p) {
    switch (c.kind) {
        case scene::Kind::Shape:
            drawShape(c, p);
            break;
        case scene::Kind::Label:
            drawLabel(c, p);
            break;
        case scene::Kind::Image:
            drawImage(c, p);
            break;
        case scene::Kind::CommandButton:
        case scene::Kind::TextBox:
        case scene::Kind::Timer:
            break;
    }
}

}  // namespace velquo::view
