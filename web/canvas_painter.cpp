/*
 * Paints the form by handing scaled shapes, text and pictures to the page's script. paint() has
 * KeptLayers work out which boxes are stale, refreshes the ground canvas if needed, then lets
 * view::drawControl call back into the fill, circle, caption and picture methods. Those convert
 * scene pixels with dpr_, so it must hold the new scale before anything is drawn. Measured text is
 * cached across paints and loads, while pictures already sent to the page are remembered until
 * forgetPictures().
 */
#include "web/canvas_painter.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "view/draw.h"
#include "view/looks.h"
#include "web/utf8.h"

namespace velquo::web {

using scene::Control;
using scene::Kind;

namespace {

// The page's canvas, in device pixels. Colours go as the scene stores them; the page
// resolves system colours to the browser's own.
EM_JS(void, canvasClear, (std::uint32_t colour), { Module.page.clear(colour); });
// Where the calls below paint: the scene's canvas (0) or the ground's (1).
EM_JS(void, canvasTarget, (int ground), { Module.page.target(ground); });
EM_JS(void, canvasCopyGround, (int x, int y, int w, int h),
      { Module.page.copyGround(x, y, w, h); });
EM_JS(void, canvasFillRect, (int x, int y, int w, int h, std::uint32_t colour),
      { Module.page.fillRect(x, y, w, h, colour); });
EM_JS(void, canvasFillDisc, (double cx, double cy, double r, std::uint32_t colour),
      { Module.page.fillDisc(cx, cy, r, colour); });
EM_JS(void, canvasStrokeCircle,
      (double cx, double cy, double r, double lineWidth, std::uint32_t colour),
      { Module.page.strokeCircle(cx, cy, r, lineWidth, colour); });
EM_JS(void, canvasClip, (int x, int y, int w, int h), { Module.page.clip(x, y, w, h); });
EM_JS(void, canvasUnclip, (), { Module.page.unclip(); });
// The text goes as an address and a count of char32_t units, with no closing zero needed, so a
// slice of a longer string can be passed as it is.
EM_JS(void, canvasText,
      (const char32_t* text, std::size_t length, const char* font, double x, double baseline,
       std::uint32_t colour, double boldStroke),
      {
          Module.page.text(Module.page.string(text, length), UTF8ToString(font), x, baseline,
                           colour, boldStroke);
      });
EM_JS(void, canvasPicture, (std::int32_t handle, int x, int y, int w, int h),
      { Module.page.picture(handle, x, y, w, h); });
// The pixels go as the browser's bytes, red, green, blue and alpha.
EM_JS(void, pageAddPicture, (std::int32_t handle, int width, int height, const std::uint32_t* rgba),
      { Module.page.addPicture(handle, width, height, rgba); });
EM_JS(void, pageForgetPictures, (), { Module.page.forgetPictures(); });
EM_JS(double, measureText, (const char32_t* text, std::size_t length, const char* font),
      { return Module.page.measure(Module.page.string(text, length), UTF8ToString(font)); });
EM_JS(double, fontAscent, (const char* font), { return Module.page.ascent(UTF8ToString(font)); });
EM_JS(double, fontLineHeight, (const char* font),
      { return Module.page.lineHeight(UTF8ToString(font)); });

}  // namespace

// std::to_string writes six decimals, so 16 pixels gives "16.000000px". The quotes keep a face
// name with spaces in it one family name.
std::string cssFont(const scene::Font& font, double pixels) {
    std::string css = "normal " + std::to_string(pixels) + "px \"" + font.face + "\", \"";
    css += scene::kGothicFace;
    css += "\", sans-serif";
    return css;
}

double textWidth(std::u32string_view text, const std::string& font) {
    return measureText(text.data(), text.size(), font.c_str());
}

double lineHeight(const std::string& font) {
    return fontLineHeight(font.c_str());
}

// The set here and the page's own store are emptied together: a handle left in the set would keep
// the new load's picture from being sent. Dropping held_ makes the next paint a whole one.
void CanvasPainter::forgetPictures() {
    held_ = false;
    pagePictures_.clear();
    pageForgetPictures();
}

void CanvasPainter::paint(const scene::Form& form, double scale, Canvas canvas) {
    const auto controls = form.controls();
    const std::size_t start = view::groundStart(form);
    // Must come before dpr_ takes the new scale, or a change of scale would go unnoticed.
    const bool afresh = canvas == Canvas::Cleared || !held_ || scale != dpr_;
    dpr_ = scale;
    held_ = true;
    const view::KeptLayers::Stale stale =
        kept_.update(form, afresh ? std::optional(view::clientBox(form)) : std::nullopt);
    // The first control stored lies on top, so the controls above the ground are drawn from
    // the last of them up.
    const auto paintAbove = [&](const view::Box* area) {
        // The test comes before the step down, so the unsigned index never wraps inside the loop:
        // a start of 3 visits 2, 1, 0, and a start of 0 visits nothing.
        for (std::size_t i = start; i-- > 0;) {
            const Control& c = controls[i];
            if (!c.visible || !c.isDrawn())
                continue;
            const view::Box drawn = reach(view::drawnBounds(c));
            // Boxes that merely share an edge do not overlap. Both sides are already widened by
            // reach(), so a control whose soft edge spills into the area is still drawn.
            if (area && (drawn.right <= area->left || area->right <= drawn.left ||
                         drawn.bottom <= area->top || area->bottom <= drawn.top)) {
                continue;
            }
            view::drawControl(c, *this);
        }
    };

    if (afresh) {
        paintGround(form, start);
        canvasCopyGround(-1, -1, -1, -1);
        paintAbove(nullptr);
        return;
    }
    // The ground comes first, because the loop below copies from it.
    if (!stale.ground.empty())
        paintGround(form, start);
    for (const view::Box& box : stale.scene) {
        const view::Box area = reach(box);
        canvasCopyGround(area.left, area.top, area.width(), area.height());
        // The clip is the very area just copied. Without it, a control reaching past the area
        // would lay its antialiased edges a second time over pixels that were not reset, and they
        // would thicken.
        canvasClip(area.left, area.top, area.width(), area.height());
        paintAbove(&area);
        canvasUnclip();
    }
}

// Leaves the scene's canvas as the target again, which the copying and drawing in paint() rely on.
void CanvasPainter::paintGround(const scene::Form& form, std::size_t start) {
    canvasTarget(1);
    canvasClear(form.backColor);
    const auto controls = form.controls();
    for (std::size_t i = controls.size(); i-- > start;) {
        if (controls[i].visible)
            view::drawControl(controls[i], *this);
    }
    canvasTarget(0);
}

// Rounds outwards and adds a pixel on each side: at 1.5 device pixels to one, edges 3 and 5 fall
// at 4.5 and 7.5 and become 3 and 9.
view::Box CanvasPainter::reach(const view::Box& css) const {
    return {static_cast<int>(std::floor(css.left * dpr_)) - 1,
            static_cast<int>(std::floor(css.top * dpr_)) - 1,
            static_cast<int>(std::ceil(css.right * dpr_)) + 1,
            static_cast<int>(std::ceil(css.bottom * dpr_)) + 1};
}

int CanvasPainter::device(double css) const {
    return static_cast<int>(std::lround(css * dpr_));
}

// Edges are rounded, not widths, so neighbours still meet: at 1.5, boxes from 0 to 1 and from 1 to
// 2 become 0 to 2 and 2 to 3, with no gap between them.
view::Box CanvasPainter::device(const view::Box& css) const {
    return {device(css.left), device(css.top), device(css.right), device(css.bottom)};
}

void CanvasPainter::fill(const view::Box& box, scene::Colour colour) {
    const view::Box d = device(box);
    if (!d.empty())
        canvasFillRect(d.left, d.top, d.width(), d.height(), colour);
}

// Unlike a box, a disc keeps its fractions: a diameter of 7 at scale 1 has a radius of 3.5.
void CanvasPainter::fillDisc(const view::Disc& disc, scene::Colour colour) {
    canvasFillDisc(disc.centreX * dpr_, disc.centreY * dpr_, disc.diameter / 2.0 * dpr_, colour);
}

void CanvasPainter::strokeCircle(const view::Disc& disc, double radius, int width,
                                 scene::Colour colour) {
    canvasStrokeCircle(disc.centreX * dpr_, disc.centreY * dpr_, radius * dpr_, width * dpr_,
                       colour);
}

// Line breaks come from the block measured in scene pixels, and only the drawing uses the
// device-sized font, so a caption breaks at the same words at every scale.
void CanvasPainter::caption(const Control& c, const view::Box& area) {
    const TextBlock& block = textBlock(c, area.width());
    const double deviceEm = view::emPixels(c.font) * dpr_;
    const std::string deviceFont = cssFont(c.font, deviceEm);
    const double boldStroke = view::boldStroke(c.font, deviceEm);
    const view::Box clip = device(area);
    canvasClip(clip.left, clip.top, clip.width(), clip.height());
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        const Line& line = block.lines[i];
        const view::LinePlace at = view::placeLine(c, area, i, line.width);
        if (!at.drawn)
            break;
        // A blank line is skipped but still counts in i, so the lines after it keep their places.
        if (line.blank)
            continue;
        canvasText(line.text.data(), line.text.size(), deviceFont.c_str(), at.left * dpr_,
                   (at.top + block.ascent) * dpr_, c.foreColor, boldStroke);
    }
    canvasUnclip();
}

// Measures a caption once for each key and reuses the result. The scale is not in the key, as
// nothing here depends on it. The returned reference stays good while other blocks are added,
// since a std::map does not move its entries.
const CanvasPainter::TextBlock& CanvasPainter::textBlock(const Control& c, int areaWidth) {
    TextKey key{c.caption, c.font.face, c.font.points, c.font.weight, areaWidth};
    auto it = texts_.find(key);
    if (it != texts_.end())
        return it->second;

    TextBlock block;
    block.font = cssFont(c.font, view::emPixels(c.font));
    block.ascent = fontAscent(block.font.c_str());
    const std::u32string caption = fromUtf8(c.caption);
    const auto width = [&](std::size_t first, std::size_t last) {
        return textWidth(std::u32string_view(caption).substr(first, last - first), block.font);
    };
    for (const scene::CaptionLine& l : view::captionLines(c, caption, width)) {
        std::u32string text = caption.substr(l.first, l.last - l.first);
        // An empty line counts as blank too, as all_of is true of no characters.
        const bool blank = std::all_of(text.begin(), text.end(),
                                       [](char32_t ch) { return ch == U' ' || ch == U'\u3000'; });
        // The width is measured from the caption, not from the text being moved away.
        block.lines.push_back({std::move(text), width(l.first, l.last), blank});
    }
    return texts_.emplace(std::move(key), std::move(block)).first->second;
}

void CanvasPainter::picture(const Control& c, const view::Box& box) {
    const std::int32_t handle = c.picture->handle();
    // insert() reports true only for a handle not yet in the set, so the pixels are converted and
    // sent once, however often the picture is painted.
    if (pagePictures_.insert(handle).second) {
        const auto& image = c.picture->image();
        std::vector<std::uint32_t> rgba(image.argb.size());
        // 0xAARRGGBB to the little-endian word of red, green, blue, alpha: 0xAABBGGRR.
        std::transform(image.argb.begin(), image.argb.end(), rgba.begin(), [](std::uint32_t p) {
            // Alpha and green stay put while red and blue change places: 0x80112233 becomes
            // 0x80332211.
            return (p & 0xff00ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
        });
        pageAddPicture(handle, image.width, image.height, rgba.data());
    }
    // A box thinner than half a device pixel rounds to none: nothing of the picture shows, and
    // the canvas takes no picture of no size.
    const view::Box d = device(box);
    if (d.empty())
        return;
    canvasPicture(handle, d.left, d.top, d.width(), d.height());
}

}  // namespace velquo::web
