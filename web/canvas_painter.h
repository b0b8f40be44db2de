#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "scene/form.h"
#include "view/box.h"

namespace velquo::web {

// The CSS font of a scene font at `pixels` CSS pixels to the em; a missing face falls back
// on the Gothic, and that on the browser's sans-serif.
std::string cssFont(const scene::Font& font, double pixels);
// The width of a text set on one line, and the height of a line, in a CSS font.
double textWidth(std::u32string_view text, const std::string& font);
double lineHeight(const std::string& font);

// Paints the scene of the form onto the page's canvas, whole, in device pixels: every edge is
// placed at its CSS pixel times the device-pixel ratio and rounded there, so the picture stays
// crisp at any zoom. The buttons are the page's own elements and are not painted.
class CanvasPainter {
  public:
    void paint(const scene::Form& form, double devicePixelRatio);
    // A new load brings new pictures, whose handles may repeat those of the last load.
    void forgetPictures();

  private:
    struct Line {
        std::u32string text;
        double width = 0;
    };
    struct TextBlock {
        std::string font;  // at 96 dpi, where the lines were measured
        double ascent = 0;
        std::vector<Line> lines;
    };
    using TextKey = std::tuple<std::string, std::string, float, int, int>;

    int device(double css) const;
    // A box of CSS pixels, each edge placed on the device pixel nearest to it.
    view::Box device(const view::Box& css) const;
    void fillRect(const view::Box& box, scene::Colour colour) const;
    void fillBorder(const view::Box& box, int width, scene::Colour colour) const;
    void paintShape(const scene::Control& c) const;
    void paintLabel(const scene::Control& c);
    void paintImage(const scene::Control& c);
    const TextBlock& textBlock(const scene::Control& c, int areaWidth);

    double dpr_ = 1;
    std::map<TextKey, TextBlock> texts_;
    std::unordered_set<std::int32_t> pagePictures_;  // handles the page holds a bitmap of
};

}  // namespace velquo::web
