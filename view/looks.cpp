/*
 * Turns the scene's controls, measured in twips, into the whole-pixel boxes, circles, text
 * positions and colours that drawing needs. Edges are rounded first, and borders, text areas and
 * discs are then worked out from the rounded boxes, so they agree to the pixel. For captions, the
 * text area sets the wrapping width, and each resulting line is placed by its index. The functions
 * hold no state, so they can be called in any order.
 */
#include "view/looks.h"

#include <algorithm>
#include <cmath>

#include "scene/units.h"

namespace velquo::view {

using scene::Control;
using scene::Kind;

int toPixels(float twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / scene::kTwipsPerPixel));
}

Box pixelBox(const Control& c) {
    // Right and bottom are rounded from the sums, not from a rounded width, so controls sharing an
    // edge in twips meet without a gap; the pixel width may vary by one as a control moves.
    return {toPixels(c.left), toPixels(c.top), toPixels(c.left + c.width),
            toPixels(c.top + c.height)};
}

Box clientBox(const scene::Form& form) {
    return {0, 0, toPixels(form.clientWidth), toPixels(form.clientHeight)};
}

int borderOutset(int width) {
    // Whole-number division puts the odd pixel of an even width inside: widths 1 and 2 reach 0
    // pixels out, 3 and 4 reach 1.
    return (width - 1) / 2;
}

Box drawnBounds(const Control& c) {
    const Box box = pixelBox(c);
    if (c.kind != Kind::Shape || c.borderWidth <= 1)
        return box;
    return box.grown(borderOutset(c.borderWidth));
}

std::array<Box, 4> borderBars(const Box& box, int width) {
    const Box r = box.grown(borderOutset(width));
    // The top and bottom bars take the corners and the side bars fit between them, so no pixel is
    // filled twice.
    return {Box{r.left, r.top, r.right, r.top + width},
            Box{r.left, r.bottom - width, r.right, r.bottom},
            Box{r.left, r.top + width, r.left + width, r.bottom - width},
            Box{r.right - width, r.top + width, r.right, r.bottom - width}};
}

Box textArea(const Control& label) {
    const Box box = pixelBox(label);
    return label.borderStyle == scene::BorderStyle::FixedSingle ? box.grown(-1) : box;
}

Disc discIn(const Box& box) {
    return {box.left + box.width() / 2.0, box.top + box.height() / 2.0,
            std::min(box.width(), box.height())};
}

double borderRadius(const Disc& disc, int width) {
    // For diameter 20 and width 3 this is 10 + 1 - 1.5 = 9.5, a line from radius 8 to 11.
    return disc.diameter / 2.0 + borderOutset(width) - width / 2.0;
}

int emPixels(const scene::Font& font) {
    return static_cast<int>(std::lround(font.points * 96.0 / 72.0));
}

double boldStroke(const scene::Font& font, double emPixels) {
    return font.weight >= scene::kWeightBold ? emPixels / 24.0 : 0.0;
}

int linePitch(const scene::Font& font) {
    return emPixels(font);
}

scene::Colour buttonFace(const Control& button) {
    return button.style == scene::ButtonStyle::Graphical ? button.backColor
                                                         : scene::sys::ButtonFace;
}

std::vector<scene::CaptionLine> captionLines(const Control& label, const std::u32string& caption,
                                             const scene::CaptionWidth& width) {
    if (label.autoSize)
        return {{0, caption.size()}};
    return scene::breakCaption(caption, width, textArea(label).width());
}

LinePlace placeLine(const Control& label, const Box& area, std::size_t index, double lineWidth) {
    const double top = area.top + static_cast<double>(index) * linePitch(label.font);
    double left = area.left;
    // A line wider than its area gets a negative offset and overhangs both sides: 120 in 100
    // starts 10 pixels to the left.
    if (label.alignment == scene::Alignment::Centre)
        left += std::round((area.width() - lineWidth) / 2);
    if (label.alignment == scene::Alignment::Right)
        left += std::round(area.width() - lineWidth);
    return {top < area.bottom, left, top};
}

scene::TextMeasure autoSizeMeasure(SetOnOneLine set) {
    return [set = std::move(set)](const std::string& text, const scene::Font& font) {
        const auto [advance, lineHeight] = set(text, font);
        // Rounding up comes before the change to twips: an advance of 10.2 pixels becomes 11, or
        // 165 twips.
        return std::pair{static_cast<float>(std::ceil(advance) * scene::kTwipsPerPixel),
                         static_cast<float>(std::ceil(lineHeight) * scene::kTwipsPerPixel)};
    };
}

std::size_t groundStart(const scene::Form& form) {
    const auto controls = form.controls();
    const auto disc = std::find_if(controls.begin(), controls.end(), [](const Control& c) {
        return c.kind == Kind::Shape && c.shape == scene::ShapeKind::Circle;
    });
    // With no circle this is the number of controls, leaving none in the ground.
    return static_cast<std::size_t>(disc - controls.begin());
}

namespace {

// The relative luminance of an sRGB colour.
double luminance(scene::Colour c) {
    const auto channel = [](unsigned v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // Red is in the lowest byte, so it takes the first weight.
    return 0.2126 * channel(c & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) +
           0.0722 * channel((c >> 16) & 0xFF);
}

}  // namespace

double contrastRatio(scene::Colour a, scene::Colour b) {
    // minmax of a list gives values; of two arguments it would give references to them.
    const auto [dark, light] = std::minmax({luminance(a), luminance(b)});
    return (light + 0.05) / (dark + 0.05);
}

FocusMark focusMark(int buttonWidth, int buttonHeight, scene::Colour face, double deviceScale) {
    constexpr scene::Colour kBlack = 0x000000, kWhite = 0xFFFFFF;
    const Box inside = Box{0, 0, buttonWidth, buttonHeight}.grown(-kFocusInset);
    const Box& b = inside;
    // At a scale of 0.5 this gives 4 scene pixels; at 2 the minimum of 2 holds. The scale must be
    // above zero.
    const int w = std::max(kFocusWidth, static_cast<int>(std::ceil(kFocusWidth / deviceScale)));
    return {{Box{b.left, b.top, b.right, b.top + w}, Box{b.left, b.bottom - w, b.right, b.bottom},
             Box{b.left, b.top + w, b.left + w, b.bottom - w},
             Box{b.right - w, b.top + w, b.right, b.bottom - w}},
            contrastRatio(face, kBlack) >= contrastRatio(face, kWhite) ? kBlack : kWhite};
}

}  // namespace velquo::view
