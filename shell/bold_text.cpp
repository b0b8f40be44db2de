/*
 * Chooses, per painter and font, between Qt's own text drawing and a filled glyph outline.
 * CaptionStyle asks drawsOwnBold about each non-empty caption, leaves it to QProxyStyle on a no,
 * and otherwise finds the aligned corner and calls drawBoldText.
 */
#include "shell/bold_text.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QTransform>
#include <cmath>

namespace velquo::shell {

qreal devicePixelsPerPixel(const QPainter& painter) {
    const QTransform toDevice = painter.deviceTransform();
    // Length of the transformed x unit vector, so rotation leaves it unchanged: m11 0 and m12 2
    // give 2.
    return std::hypot(toDevice.m11(), toDevice.m12());
}

bool drawsOwnBold(const QPainter& painter, const QFont& font) {
    if (font.weight() < QFont::Bold || qFuzzyCompare(devicePixelsPerPixel(painter), 1.0))
        return false;
    // QFontInfo describes the face Qt matched, not the one requested, so a substitute is judged by
    // its own style.
    const QFontInfo face(font);
    return !QFontDatabase::bold(face.family(), face.styleName());
}

void drawBoldText(QPainter& painter, const QPointF& topLeft, const QFont& font,
                  const QString& text) {
    QPainterPath outline;
    // addText positions the baseline, so the ascent is added to the top edge.
    outline.addText(topLeft + QPointF(0, QFontMetricsF(font).ascent()), font, text);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline, painter.pen().color());
    painter.restore();
}

void CaptionStyle::drawItemText(QPainter* painter, const QRect& rect, int flags,
                                const QPalette& palette, bool enabled, const QString& text,
                                QPalette::ColorRole textRole) const {
    if (text.isEmpty() || !drawsOwnBold(*painter, painter->font())) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    painter->save();
    if (textRole != QPalette::NoRole)
        painter->setPen(palette.color(enabled ? QPalette::Active : QPalette::Disabled, textRole));
    const QRectF at = QFontMetricsF(painter->font()).boundingRect(QRectF(rect), flags, text);
    drawBoldText(*painter, at.topLeft(), painter->font(), text);
    painter->restore();
}

}  // namespace velquo::shell
