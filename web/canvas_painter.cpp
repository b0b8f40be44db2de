#include "web/canvas_painter.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "scene/caption_lines.h"
#include "scene/units.h"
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

int toPixels(float twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / scene::kTwipsPerPixel));
}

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

int emPixels(const scene::Font& font) {
    return static_cast<int>(std::lround(font.points * 96.0 / 72.0));
}

PixelBox pixelBox(const Control& c) {
    return {toPixels(c.left), toPixels(c.top), toPixels(c.left + c.width),
            toPixels(c.top + c.height)};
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

void CanvasPainter::fillRect(double left, double top, double right, double bottom,
                             scene::Colour colour) const {
    const int x = device(left);
    const int y = device(top);
    const int w = device(right) - x;
    const int h = device(bottom) - y;
    if (w > 0 && h > 0)
        canvasFillRect(x, y, w, h, colour);
}

void CanvasPainter::fillBorder(const PixelBox& box, int width, scene::Colour colour) const {
    // A border `width` pixels wide centred on the edge: (width - 1) / 2 of it lies outside.
    const int out = (width - 1) / 2;
    const int l = box.left - out;
    const int t = box.top - out;
    const int r = box.right + out;
    const int b = box.bottom + out;
    fillRect(l, t, r, t + width, colour);
    fillRect(l, b - width, r, b, colour);
    fillRect(l, t + width, l + width, b - width, colour);
    fillRect(r - width, t + width, r, b - width, colour);
}

void CanvasPainter::paintShape(const Control& c) const {
    const PixelBox box = pixelBox(c);
    if (c.shape == scene::ShapeKind::Rectangle) {
        if (c.backStyle == scene::BackStyle::Opaque)
            fillRect(box.left, box.top, box.right, box.bottom, c.backColor);
        if (c.fillStyle == scene::FillStyle::Solid)
            fillRect(box.left, box.top, box.right, box.bottom, c.fillColor);
        if (c.borderWidth > 0)
            fillBorder(box, c.borderWidth, c.borderColor);
        return;
    }

    // The largest circle that fits the box, centred in it; the box's corners stay untouched.
    const int d = std::min(box.width(), box.height());
    const double cx = (box.left + box.width() / 2.0) * dpr_;
    const double cy = (box.top + box.height() / 2.0) * dpr_;
    const double r = d / 2.0 * dpr_;
    if (c.backStyle == scene::BackStyle::Opaque)
        canvasFillDisc(cx, cy, r, c.backColor);
    if (c.fillStyle == scene::FillStyle::Solid)
        canvasFillDisc(cx, cy, r, c.fillColor);
    if (c.borderWidth > 0) {
        // The line is centred on the circle's edge, (width - 1) / 2 pixels of it outside.
        const int out = (c.borderWidth - 1) / 2;
        const double middle = d / 2.0 + out - c.borderWidth / 2.0;
        canvasStrokeCircle(cx, cy, middle * dpr_, c.borderWidth * dpr_, c.borderColor);
    }
}

void CanvasPainter::paintLabel(const Control& c) {
    const PixelBox box = pixelBox(c);
    if (c.backStyle == scene::BackStyle::Opaque)
        fillRect(box.left, box.top, box.right, box.bottom, c.backColor);
    PixelBox area = box;
    if (c.borderStyle == scene::BorderStyle::FixedSingle) {
        fillBorder(box, 1, scene::sys::WindowText);
        area = {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    }
    if (c.caption.empty() || area.width() <= 0 || area.height() <= 0)
        return;

    const TextBlock& block = textBlock(c, area.width());
    const std::string deviceFont = cssFont(c.font, block.em * dpr_);
    canvasClip(device(area.left), device(area.top), device(area.right) - device(area.left),
               device(area.bottom) - device(area.top));
    double top = area.top;
    for (const Line& line : block.lines) {
        if (top >= area.bottom)
            break;
        double x = area.left;
        if (c.alignment == scene::Alignment::Centre)
            x += std::round((area.width() - line.width) / 2);
        if (c.alignment == scene::Alignment::Right)
            x += std::round(area.width() - line.width);
        canvasText(line.text.data(), line.text.size(), deviceFont.c_str(), x * dpr_,
                   (top + block.ascent) * dpr_, c.foreColor);
        top += block.em;
    }
    canvasUnclip();
}

const CanvasPainter::TextBlock& CanvasPainter::textBlock(const Control& c, int areaWidth) {
    // An AutoSize caption is one line, whatever the box; the others wrap to the text area.
    const int wrapWidth = c.autoSize ? -1 : areaWidth;
    TextKey key{c.caption, c.font.face, c.font.points, c.font.weight, wrapWidth};
    auto it = texts_.find(key);
    if (it != texts_.end())
        return it->second;

    TextBlock block;
    block.em = emPixels(c.font);
    block.font = cssFont(c.font, block.em);
    block.ascent = fontAscent(block.font.c_str());
    const std::u32string caption = fromUtf8(c.caption);
    const auto width = [&](std::size_t first, std::size_t last) {
        return textWidth(std::u32string_view(caption).substr(first, last - first), block.font);
    };
    const std::vector<scene::CaptionLine> lines =
        c.autoSize ? std::vector<scene::CaptionLine>{{0, caption.size()}}
                   : scene::breakCaption(caption, width, wrapWidth);
    for (const scene::CaptionLine& l : lines) {
        block.lines.push_back({caption.substr(l.first, l.last - l.first), width(l.first, l.last)});
    }
    return texts_.emplace(std::move(key), std::move(block)).first->second;
}

void CanvasPainter::paintImage(const Control& c) {
    if (!c.picture || c.picture->image().empty())
        return;
    const PixelBox box = pixelBox(c);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const std::int32_t handle = c.picture->handle();
    if (pagePictures_.insert(handle).second) {
        const auto& image = c.picture->image();
        pageAddPicture(handle, image.width, image.height, image.argb.data());
    }
    canvasPicture(handle, device(box.left), device(box.top), device(box.right) - device(box.left),
                  device(box.bottom) - device(box.top));
}

}  // namespace velquo::web
