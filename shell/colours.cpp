/*
 * Turns a scene colour into a QColor: plain values are unpacked byte by byte, system ones are
 * looked up in the palette, and a system colour without a case ends the program.
 */
#include "shell/colours.h"

#include <string>

#include "scene/programmer_error.h"

namespace velquo::shell {

QColor toQColor(scene::Colour colour, const QPalette& system) {
    if (!scene::isSystemColour(colour)) {
        // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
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
            scene::programmerError("system colour " + std::to_string(colour & 0xFF) +
                                   " is none the layout names");
    }
}

}  // namespace velquo::shell
