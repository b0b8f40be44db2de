#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QStaticText>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "scene/form.h"
#include "view/draw.h"

namespace velquo::shell {

// Paints the lower layer of the form: its BackColor, then the visible labels, images and
// shapes from the last stored to the first, so the first stored lies on top. Buttons are
// real widgets and paint themselves above this layer. Needs no window: it paints into any
// QPainter, a window's or a QImage's, in logical pixels of 15 twips.
class ScenePainter final : private view::Primitives {
  public:
    // `system` supplies the system colours (window text, button face, button text).
    explicit ScenePainter(QPalette system);

    // The parts of the stack that a paint covers: the view's ground (view::groundStart), or
    // what lies above it.
    enum class Part { Whole, Ground, AboveGround };

    // Paints `dirty` completely and nothing outside it; above the ground, only the controls
    // there are drawn, over what `painter` already holds.
    void paint(QPainter& painter, const scene::Form& form, const QRegion& dirty,
               Part part = Part::Whole);

  private:
    struct TextLineCache {
        QStaticText text;
        qreal width = 0;
    };
    // How a caption in its own bold was last drawn into a picture of its own; a density of 0
    // while it has not been.
    struct BoldLook {
        QSize area;
        qreal dpr = 0;
        QRgb colour = 0;
        scene::Alignment alignment{};
        bool operator==(const BoldLook&) const = default;
    };
    struct TextBlock {
        QFont font;
        std::vector<TextLineCache> lines;
        BoldLook boldDrawn;
        QImage bold;  // the caption as filled outlines, at device resolution
    };
    // Each piece of art scaled to each box once, at the device's pixel density, for every
    // load of the run: each load's pictures are new, their pixels the run's.
    struct ScaledPicture {
        std::shared_ptr<const decode::Image> source;  // held, so that its address stays its own
        QImage image;
    };
    using TextKey = std::tuple<std::string, std::string, float, int, int>;
    using PictureKey = std::tuple<const decode::Image*, int, int>;

    // The view draws each control (view::drawControl) through these, onto p_.
    void fill(const view::Box& box, scene::Colour colour) override;
    void fillDisc(const view::Disc& disc, scene::Colour colour) override;
    void strokeCircle(const view::Disc& disc, double radius, int width,
                      scene::Colour colour) override;
    void caption(const scene::Control& label, const view::Box& area) override;
    void picture(const scene::Control& image, const view::Box& box) override;
    TextBlock& textBlock(const scene::Control& c, int areaWidth);
    static void drawLines(QPainter& p, const TextBlock& block, const scene::Control& c,
                          const QRect& area, bool ownBold);
    const QImage& boldCaption(TextBlock& block, const scene::Control& c, QSize area, qreal dpr);
    const QImage& scaled(const scene::PictureRef& picture, QSize deviceSize, qreal dpr);
    QColor colour(scene::Colour c) const;

    QPalette system_;
    QPainter* p_ = nullptr;  // the painter of the paint under way
    std::map<TextKey, TextBlock> texts_;
    std::map<PictureKey, ScaledPicture> pictures_;
};

}  // namespace velquo::shell
