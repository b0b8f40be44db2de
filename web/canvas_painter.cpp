#include "web/canvas_painter.h"

#include <emscripten.h>

#include <cmath>

#include "view/looks.h"
#include "web/utf8.h"

namespace velquo::web {

using scene::Control;
using scene::Kind;

namespace {

// The page's canvas, in device pixels. Colours go as the scene stores them; the page
// resolves system colours to the browser's own.
EM_JS(void, canvasClear, (std::uint32_t colour), { Module.page.clear(colour); });
EM_JS(void, canvasFillRect, (int x, int y, int w, int h, std::uint32_t colour),
      { Module.page.fillRect(x, y, w, h, colour); });
EM_JS(void, canvasFillDisc, (double cx, double cy, double r, std::uint32_t colour),
      { Module.page.fillDisc(cx, cy, r, colour); });
EM_JS(void, canvasStrokeCircle,
      (double cx, double cy, double r, double lineWidth, std::uint32_t colour),
      { Module.page.strokeCircle(cx, cy, r, lineWidth, colour); });
EM_JS(void, canvasClip, (int x, int y, int w, int h), { Module.page.clip(x, y, w, h); });
EM_JS(void, canvasUnclip, (), { Module.page.unclip(); });
EM_JS(void, canvasText,
      (const char32_t* text, std::size_t length, const char* font, double x, double baseline,
       std::uint32_t colour),
      {
          Module.page.text(Module.page.string(text, length), UTF8ToString(font), x, baseline,
                           colour);
      });
EM_JS(void, canvasPicture, (std::int32_t handle, int x, int y, int w, int h),
      { Module.page.picture(handle, x, y, w, h); });
EM_JS(void, pageAddPicture, (std::int32_t handle, int width, int height, const std::uint32_t* argb),
      { Module.page.addPicture(handle, width, height, argb); });
EM_JS(void, pageForgetPictures, (), { Module.page.forgetPictures(); });
EM_JS(double, measureText, (const char32_t* text, std::size_t length, const char* font),
      { return Module.page.measure(Module.page.string(text, length), UTF8ToString(font)); });
EM_JS(double, fontAscent, (const char* font), { return Module.page.ascent(UTF8ToString(font)); });
EM_JS(double, fontLineHeight, (const char* font),
      { return Module.page.lineHeight(UTF8ToString(font)); });

}  // namespace

std::string cssFont(const scene::Font& font, double pixels) {
    std::string css = font.weight >= scene::kWeightBold ? "bold " : "normal ";
    css += std::to_string(pixels) + "px \"" + font.face + "\", \"";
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

void CanvasPainter::forgetPictures() {
    pagePictures_.clear();
    pageForgetPictures();
}

void CanvasPainter::paint(const scene::Form& form, double devicePixelRatio) {
    dpr_ = devicePixelRatio;
    canvasClear(form.backColor);
    const auto controls = form.controls();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const Control& c = *it;
        if (!c.visible)
            continue;
        switch (c.kind) {
            case Kind::Shape:
                paintShape(c);
                break;
            case Kind::Label:
                paintLabel(c);
                break;
            case Kind::Image:
                paintImage(c);
                break;
            case Kind::CommandButton:
            case Kind::TextBox:
            case Kind::Timer:
                break;
        }
    }
}

int CanvasPainter::device(double css) const {
    return static_cast<int>(std::lround(css * dpr_));
}

view::Box CanvasPainter::device(const view::Box& css) const {
    return {device(css.left), device(css.top), device(css.right), device(css.bottom)};
}

void CanvasPainter::fillRect(const view::Box& box, scene::Colour colour) const {
    const view::Box d = device(box);
    if (!d.empty())
        canvasFillRect(d.left, d.top, d.width(), d.height(), colour);
}

void CanvasPainter::fillBorder(const view::Box& box, int width, scene::Colour colour) const {
    for (const view::Box& bar : view::borderBars(box, width)) fillRect(bar, colour);
}

void CanvasPainter::paintShape(const Control& c) const {
    const view::Box box = view::pixelBox(c);
    if (c.shape == scene::ShapeKind::Rectangle) {
        if (c.backStyle == scene::BackStyle::Opaque)
            fillRect(box, c.backColor);
        if (c.fillStyle == scene::FillStyle::Solid)
            fillRect(box, c.fillColor);
        if (c.borderWidth > 0)
            fillBorder(box, c.borderWidth, c.borderColor);
        return;
    }

    const view::Disc disc = view::discIn(box);
    const double cx = disc.centreX * dpr_;
    const double cy = disc.centreY * dpr_;
    const double r = disc.diameter / 2.0 * dpr_;
    if (c.backStyle == scene::BackStyle::Opaque)
        canvasFillDisc(cx, cy, r, c.backColor);
    if (c.fillStyle == scene::FillStyle::Solid)
        canvasFillDisc(cx, cy, r, c.fillColor);
    if (c.borderWidth > 0) {
        canvasStrokeCircle(cx, cy, view::borderRadius(disc, c.borderWidth) * dpr_,
                           c.borderWidth * dpr_, c.borderColor);
    }
}

void CanvasPainter::paintLabel(const Control& c) {
    const view::Box box = view::pixelBox(c);
    if (c.backStyle == scene::BackStyle::Opaque)
        fillRect(box, c.backColor);
    if (c.borderStyle == scene::BorderStyle::FixedSingle)
        fillBorder(box, 1, scene::sys::WindowText);
    const view::Box area = view::textArea(c);
    if (c.caption.empty() || area.empty())
        return;

    const TextBlock& block = textBlock(c, area.width());
    const std::string deviceFont = cssFont(c.font, view::emPixels(c.font) * dpr_);
    const view::Box clip = device(area);
    canvasClip(clip.left, clip.top, clip.width(), clip.height());
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        const Line& line = block.lines[i];
        const view::LinePlace at = view::placeLine(c, area, i, line.width);
        if (!at.drawn)
            break;
        canvasText(line.text.data(), line.text.size(), deviceFont.c_str(), at.left * dpr_,
                   (at.top + block.ascent) * dpr_, c.foreColor);
    }
    canvasUnclip();
}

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
        block.lines.push_back({caption.substr(l.first, l.last - l.first), width(l.first, l.last)});
    }
    return texts_.emplace(std::move(key), std::move(block)).first->second;
}

void CanvasPainter::paintImage(const Control& c) {
    if (!c.picture || c.picture->image().empty())
        return;
    const view::Box box = view::pixelBox(c);
    if (box.empty())
        return;
    const std::int32_t handle = c.picture->handle();
    if (pagePictures_.insert(handle).second) {
        const auto& image = c.picture->image();
        pageAddPicture(handle, image.width, image.height, image.argb.data());
    }
    const view::Box d = device(box);
    canvasPicture(handle, d.left, d.top, d.width(), d.height());
}

}  // namespace velquo::web
