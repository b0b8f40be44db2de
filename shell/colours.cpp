#include "shell/colours.h"

#include <cassert>

namespace velquo::shell {

QColor toQColor(scene::Colour colour, const QPalette& system) {
    if (!scene::isSystemColour(colour)) {
        return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                      static_cast<int>((colour >> 16) & 0xFF));
    }
    switch (colour) {
        case scene::sys::ButtonFace:
            return system.color(QPalette::Active, QPalette::Button);
        case scene::sys::ButtonText:
            return system.color(QPalette::Active, QPalette::ButtonText);
        case scene::sys::WindowText:
        case scene::sys::MenuText:
            return system.color(QPalette::Active, QPalette::WindowText);
        default:
            assert(false && "the layout names no other system colour");
            return system.color(QPalette::Active, QPalette::WindowText);
    }
}

}  // namespace velquo::shell
