#pragma once

#include "scene/control.h"
#include "view/box.h"
#include "view/looks.h"

namespace velquo::view {

// What a front end draws with, in pixels of the scene; it places them on its device.
class Primitives {
  public:
    virtual ~Primitives() = default;
    virtual void fill(const Box& box, scene::Colour colour) = 0;
    virtual void fillDisc(const Disc& disc, scene::Colour colour) = 0;
    // A circle's line `width` pixels wide whose middle runs at `radius` from the disc's centre.
    virtual void strokeCircle(const Disc& disc, double radius, int width, scene::Colour colour) = 0;
    // A label's caption set in its text area, clipped to it (captionLines, placeLine).
    virtual void caption(const scene::Control& label, const Box& area) = 0;
    // An image's picture stretched to its box.
    virtual void picture(const scene::Control& image, const Box& box) = 0;
};

// Draws one shown control as the player sees it: a shape's BackColor, then its FillColor,
// then its border; a label's BackColor, its flat border, then its caption; an image's
// picture. A button is a front end's own widget and is not drawn here.
void drawControl(const scene::Control& c, Primitives& p);

}  // namespace velquo::view
