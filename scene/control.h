#pragma once

#include <string>

#include "scene/colour.h"
#include "scene/font.h"
#include "scene/picture.h"

namespace velquo::scene {

enum class Kind { CommandButton, Label, Image, Shape, Timer, TextBox };

enum class ShapeKind : int { Rectangle = 0, Circle = 3 };

// The layout stores these properties as numbers; each enum's values are those numbers, so a
// value the layout or the game writes is kept exactly as written.
enum class ButtonStyle : int { Standard = 0, Graphical = 1 };  // Graphical: face shows BackColor
enum class BackStyle : int { Transparent = 0, Opaque = 1 };
enum class BorderStyle : int { None = 0, FixedSingle = 1 };
enum class Alignment : int { Left = 0, Right = 1, Centre = 2 };
enum class FillStyle : int { Solid = 0, Transparent = 1 };  // Solid: filled with FillColor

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
    int tabIndex = -1;                          // also TextBox
    ButtonStyle style = ButtonStyle::Standard;  // CommandButton
    bool enabled = true;                        // CommandButton

    // Label, Shape, CommandButton.
    Colour backColor = 0;
    Colour foreColor = sys::WindowText;
    BackStyle backStyle = BackStyle::Transparent;  // Shape: Opaque fills it with BackColor
    BorderStyle borderStyle = BorderStyle::None;   // Label: FixedSingle is one flat line
    Alignment alignment = Alignment::Left;         // Label
    bool autoSize = false;

    // Shape.
    ShapeKind shape = ShapeKind::Rectangle;
    FillStyle fillStyle = FillStyle::Transparent;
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
