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
#include "view/draw.h"
#include "view/kept_layers.h"

namespace velquo::web {

// The CSS font of a scene font at `pixels` CSS pixels to the em, at its regular weight: the
// game draws bold itself (view::boldStroke), never the browser's own bold. A missing face falls
// back on the Gothic, and that on the browser's sans-serif.
std::string cssFont(const scene::Font& font, double pixels);
// The width of a text set on one line, and the height of a line, in a CSS font.
double textWidth(std::u32string_view text, const std::string& font);
double lineHeight(const std::string& font);

// Whether the page's canvas still shows what was painted last.
enum class Canvas { Kept, Cleared };

// Paints the scene of the form onto the page's canvas in device pixels: every edge is placed
// at its pixel of the scene times the device pixels to one and rounded there, so the picture
// stays crisp at any size. The buttons are the page's own elements and are not painted.
//
// As the window's layer does, it paints only what changed since the last paint, over a ground
// kept drawn on a canvas of its own (view::groundStart): the Earth's antialiased disc and
// what lies below it, painted whole whenever any of it changes. Each changed box of the
// scene is copied from the ground and the controls above it that reach into the box are drawn
// again, clipped to it, which leaves the canvas as painting it whole would.
class CanvasPainter final : private view::Primitives {
  public:
    // Brings the canvas up to date with the form, `scale` device pixels to a pixel of the
    // scene: whole after a new load, at a new scale or on a cleared canvas.
    void paint(const scene::Form& form, double scale, Canvas canvas);
    // A new load brings new pictures, whose handles may repeat those of the last load.
    void forgetPictures();

  private:
    struct Line {
        std::u32string text;
        double width = 0;
        bool blank = false;  // spaces only, which draw nothing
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
    // Every device pixel a box of the scene can touch, its antialiased edges included.
    view::Box reach(const view::Box& css) const;
    void paintGround(const scene::Form& form, std::size_t start);
    // The view draws each control (view::drawControl) through these.
    void fill(const view::Box& box, scene::Colour colour) override;
    void fillDisc(const view::Disc& disc, scene::Colour colour) override;
    void strokeCircle(const view::Disc& disc, double radius, int width,
                      scene::Colour colour) override;
    void caption(const scene::Control& label, const view::Box& area) override;
    void picture(const scene::Control& image, const view::Box& box) override;
    const TextBlock& textBlock(const scene::Control& c, int areaWidth);

    double dpr_ = 1;
    // Whether the canvas and the ground show the form's load at dpr_, and where they must be
    // drawn again.
    bool held_ = false;
    view::KeptLayers kept_;
    std::map<TextKey, TextBlock> texts_;
    std::unordered_set<std::int32_t> pagePictures_;  // handles the page holds a bitmap of
};

}  // namespace velquo::web
