#pragma once

#include <string>

#include "scene/colour.h"
#include "scene/font.h"
#include "scene/picture.h"

namespace velquo::scene {

enum class Kind { CommandButton, Label, Image, Shape, Timer, TextBox };

enum class ShapeKind : int { Rectangle = 0, Circle = 3 };

// One control of the form. Every kind's properties live here; a kind only uses its own
// (the table of kinds says which). Writes are stored as they are: nothing is snapped,
// clamped or checked, and a read returns exactly the value last written.
struct Control {
    std::string name;
    int index = -1;  // element index within its control array, or -1
    Kind kind = Kind::Label;

    // Every kind but Timer.
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    bool visible = true;

    // CommandButton, Label.
    std::string caption;
    Font font;
    int tabIndex = -1;    // also TextBox
    int style = 0;        // CommandButton: 0 standard face, 1 graphical (face shows BackColor)
    bool enabled = true;  // CommandButton

    // Label, Shape, CommandButton.
    Colour backColor = 0;
    Colour foreColor = sys::WindowText;
    int backStyle = 0;    // Label: 1 opaque; Shape: 1 interior filled with BackColor
    int borderStyle = 0;  // Label: 1 single flat line
    int alignment = 0;    // Label: 0 left, 1 right, 2 centred
    bool autoSize = false;

    // Shape.
    ShapeKind shape = ShapeKind::Rectangle;
    int fillStyle = 1;  // 0 solid FillColor, 1 transparent
    Colour fillColor = 0;
    Colour borderColor = sys::WindowText;
    int borderWidth = 1;  // pixels

    // Image.
    PictureRef picture;
    bool stretch = false;

    // TextBox.
    std::string text;

    // Timer. Whether it runs, and when its next tick is due, only the runtime knows and
    // changes; the control holds its design values.
    int interval = 0;            // milliseconds
    bool startsEnabled = false;  // Enabled at design: runs from every load

    // Kind defaults for every property the layout does not store.
    static Control ofKind(Kind kind, std::string name, int index = -1);

    // "Waku(23)", or the plain name outside an array.
    std::string displayName() const;
    bool isDrawn() const { return kind != Kind::Timer && kind != Kind::TextBox; }
};

}  // namespace velquo::scene
