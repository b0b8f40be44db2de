#pragma once

#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QProxyStyle>
#include <QString>

namespace velquo::shell {

// Bold that stays bold at every device-pixel ratio. The stand-in Gothic has no bold face, so
// Qt thickens its glyphs itself; drawn through its glyph cache onto a denser device it
// thickens them by what suits the ratio of 1, and the strokes come out ever thinner. Its
// outlines are thickened in proportion to the em, so where that would happen a caption is
// drawn as its filled outline instead. The glyphs keep the bold font's places, so no line or
// width of the layout moves.
bool drawsOwnBold(const QPainter& painter, const QFont& font);

// Device pixels to a logical pixel on the way from `painter` to its device: the device-pixel
// ratio, or any other scaling on the way, such as a widget rendered into a denser picture.
qreal devicePixelsPerPixel(const QPainter& painter);

// Draws `text` in `font` with its top-left corner at `topLeft`, in the painter's pen colour.
void drawBoldText(QPainter& painter, const QPointF& topLeft, const QFont& font,
                  const QString& text);

// The buttons' style, with their captions drawn as above where Qt's bold would thin out.
class CaptionStyle final : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                      bool enabled, const QString& text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

}  // namespace velquo::shell
