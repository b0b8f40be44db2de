/*
 * Makes controls with the defaults of their kind and composes their display names. ofKind starts
 * from the member initialisers of Control and overrides them per kind; the caller then writes its
 * own values over the result.
 */
#include "scene/control.h"

namespace velquo::scene {

Control Control::ofKind(Kind kind, std::string name, int index) {
    Control c;
    c.name = std::move(name);
    c.index = index;
    c.kind = kind;
    switch (kind) {
        case Kind::CommandButton:
            c.enabled = true;
            c.style = ButtonStyle::Standard;
            c.backColor = sys::ButtonFace;
            break;
        case Kind::Label:
            // Differs from the member initialiser: a label that should let its background through
            // must set Transparent itself.
            c.backStyle = BackStyle::Opaque;
            c.borderStyle = BorderStyle::None;
            c.alignment = Alignment::Left;
            c.autoSize = false;
            break;
        case Kind::Shape:
            c.shape = ShapeKind::Rectangle;
            c.backStyle = BackStyle::Transparent;
            c.fillStyle = FillStyle::Transparent;
            c.borderColor = sys::WindowText;
            c.borderWidth = 1;
            break;
        case Kind::Timer:
            // A timer that should start stopped must have this cleared by the caller.
            c.startsEnabled = true;
            break;
        case Kind::TextBox:
            c.text.clear();
            break;
        case Kind::Image:
            break;
    }
    return c;
}

std::string Control::displayName() const {
    return index < 0 ? name : name + "(" + std::to_string(index) + ")";
}

}  // namespace velquo::scene
