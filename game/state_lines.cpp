/*
 * Walks the loaded form's controls once and turns each into text lines through two nested lambdas:
 * one appends a line, the other puts the control's name before the property. The control's kind
 * decides which properties appear. With no form loaded, only loaded=0 and the two step counters
 * come out.
 */
#include "game/state_lines.h"

#include <cstdio>

namespace velquo::game {

using scene::Control;
using scene::Kind;

namespace {

// Exact for every float the layout and the handlers write.
std::string number(double value) {
    char text[32];
    // Nine significant digits bring any float back unchanged, and %g drops trailing zeros, so
    // 3495.0 gives "3495".
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// An empty reference gives "none"; otherwise the search runs from the front, so controls sharing a
// picture all report the same name.
std::string pictureHolder(const scene::Form& form, const scene::PictureRef& picture) {
    if (!picture)
        return "none";
    for (const Control& c : form.controls()) {
        if (scene::samePicture(c.picture, picture))
            return c.displayName();
    }
    return "none";
}

}  // namespace

std::string stateLines(const runtime::Runtime& runtime, const Game& game) {
    std::string lines;
    auto line = [&lines](const std::string& field, const std::string& value) {
        lines += field + '=' + value + '\n';
    };
    // A bool converts to double here, so flags print as 1 or 0.
    line("loaded", number(runtime.loaded()));
    // form() dereferences the form pointer, so it may be called only while a form is loaded.
    if (runtime.loaded()) {
        const scene::Form& form = runtime.form();
        for (const Control& c : form.controls()) {
            auto field = [&c, &line](const char* property, const std::string& value) {
                line(c.displayName() + '.' + property, value);
            };
            // Timers and text boxes leave the loop body early and so get no position, size or
            // visible lines.
            if (c.kind == Kind::Timer) {
                field("running", number(runtime.running(c)));
                continue;
            }
            if (c.kind == Kind::TextBox) {
                field("text", c.text);
                continue;
            }
            field("left", number(c.left));
            field("top", number(c.top));
            if (!(c.kind == Kind::Label && c.autoSize)) {
                field("width", number(c.width));
                field("height", number(c.height));
            }
            field("visible", number(c.visible));
            switch (c.kind) {
                case Kind::CommandButton:
                    field("caption", c.caption);
                    field("enabled", number(c.enabled));
                    field("backColor", number(c.backColor));
                    break;
                case Kind::Label:
                    field("caption", c.caption);
                    field("foreColor", number(c.foreColor));
                    field("backColor", number(c.backColor));
                    break;
                case Kind::Shape:
                    field("fillColor", number(c.fillColor));
                    field("borderColor", number(c.borderColor));
                    field("backColor", number(c.backColor));
                    break;
                case Kind::Image:
                    field("picture", pictureHolder(form, c.picture));
                    break;
                default:
                    break;
            }
        }
    }
    // Written even with no form loaded, since the counters belong to the game and not to the form.
    line("meterStep", number(game.meterStep));
    line("lapStep", number(game.lapStep));
    return lines;
}

}  // namespace velquo::game
