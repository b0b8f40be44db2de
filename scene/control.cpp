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
            c.style = 0;
            c.backColor = sys::ButtonFace;
            break;
        case Kind::Label:
            c.backStyle = 1;
            c.borderStyle = 0;
            c.alignment = 0;
            c.autoSize = false;
            break;
        case Kind::Shape:
            c.shape = ShapeKind::Rectangle;
            c.backStyle = 0;
            c.fillStyle = 1;
            c.borderColor = sys::WindowText;
            c.borderWidth = 1;
            break;
        case Kind::Timer:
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
