/*
 * Paints the globe-headed character with QPainter, either as one of four expressions or as icon
 * art. drawCharacter moves and scales the painter so that one head radius becomes one unit, then
 * hands over to the painter of a single pose. Each pose layers its parts from back to front: feet
 * and arms first, then the globe that hides their inner ends, then the face and the hands. The
 * part helpers share the painter's pen and brush and leave them changed, so moving a call can
 * alter both what covers what and how the next shape is filled.
 */
#include "tools/character.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>

#include "shell/painter_state.h"
#include "tools/palette_colours.h"

namespace velquo::tools {
namespace {

// Everything below is drawn in head units: the head is the unit circle at the origin, y down.
constexpr double kLine = 0.075;  // the outline, thick enough to survive a 41-pixel squeeze

QPen ink(double width = kLine) {
    return QPen(colours::ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void withInk(QPainter& p, const QColor& fill, double width = kLine) {
    p.setPen(ink(width));
    p.setBrush(fill);
}

// The given points are control points, and the outline runs through the middles between neighbours
// instead. Both curves that meet at a middle have the direction of the same edge there, so no
// corner shows. The list must not be empty, since indexes are taken modulo its size.
QPainterPath blob(std::initializer_list<QPointF> points) {
    // A closed smooth outline through the points, for lands and clouds.
    std::vector<QPointF> pts(points);
    QPainterPath path;
    const std::size_t n = pts.size();
    auto mid = [&](std::size_t i) { return (pts[i % n] + pts[(i + 1) % n]) / 2; };
    path.moveTo(mid(0));
    // The last round, i = n, bends round point 0 and ends at mid(n), which wraps to mid(0), the
    // starting point.
    for (std::size_t i = 1; i <= n; ++i) path.quadTo(pts[i % n], mid(i));
    path.closeSubpath();
    return path;
}

void drawGlobe(QPainter& p) {
    QPainterPath head;
    head.addEllipse(QPointF(0, 0), 1, 1);
    // Flat tones rather than a gradient: they stay crisp when squeezed, and long runs of one
    // colour keep the stored picture quick to decode at every load.
    p.setPen(Qt::NoPen);
    p.setBrush(colours::sea);
    p.drawPath(head);
    {
        // The lands run past the rim, as far as -1.1 and 1.15, and the clip cuts them to the head.
        // The block keeps the clip away from the outline below, half of whose width lies outside
        // the circle.
        const shell::PainterState clipped(p);
        p.setClipPath(head);
        p.setBrush(colours::seaLight);
        // Set off up and to the left, this reaches only 0.70 to the right and 0.64 down, which
        // leaves a crescent of the darker sea at the lower right.
        p.drawEllipse(QPointF(-0.16, -0.2), 0.86, 0.84);

        // Lands keep to the rim so that the face in the middle stays clear.
        p.setBrush(colours::land);
        p.drawPath(blob({{-1.1, -0.75},
                         {-0.55, -0.95},
                         {-0.3, -0.7},
                         {-0.62, -0.42},
                         {-0.7, -0.05},
                         {-1.1, 0.1}}));
        p.drawPath(blob(
            {{0.62, 0.1}, {0.95, -0.05}, {1.15, 0.35}, {0.9, 0.8}, {0.62, 0.62}, {0.75, 0.38}}));
        p.drawPath(blob({{-0.5, 0.82}, {-0.1, 0.72}, {0.2, 0.9}, {0.0, 1.15}, {-0.55, 1.1}}));
        p.setBrush(colours::landLight);
        p.drawPath(blob({{0.35, -0.95}, {0.62, -0.82}, {0.55, -0.65}, {0.3, -0.72}}));
    }

    // The outline comes after the lands, which would otherwise paint over its inner half.
    p.setPen(ink());
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
    // A shine on the sea, up and to the left.
    p.setPen(QPen(colours::shine, 0.09, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: this one runs
    // from 110 to 150 degrees.
    p.drawArc(QRectF(-0.78, -0.78, 1.56, 1.56), 110 * 16, 40 * 16);
}

// Call it straight after drawGlobe, as every pose does: the stem is drawn with whatever brush is
// set, and drawGlobe leaves none, so the open curve is not filled.
void drawSprout(QPainter& p, bool bloom) {
    p.setPen(QPen(colours::stem, 0.08, Qt::SolidLine, Qt::RoundCap));
    QPainterPath stem;
    stem.moveTo(0, -0.98);
    stem.quadTo(0.02, -1.15, 0.08, -1.28);
    p.drawPath(stem);
    withInk(p, colours::leaf, 0.05);
    QPainterPath left;
    left.moveTo(0.06, -1.22);
    left.cubicTo(-0.1, -1.45, -0.38, -1.42, -0.45, -1.3);
    left.cubicTo(-0.32, -1.12, -0.1, -1.12, 0.06, -1.22);
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(0.08, -1.26);
    right.cubicTo(0.2, -1.5, 0.5, -1.52, 0.58, -1.42);
    right.cubicTo(0.48, -1.22, 0.25, -1.18, 0.08, -1.26);
    p.drawPath(right);
    if (bloom) {
        withInk(p, colours::petal, 0.04);
        for (int i = 0; i < 5; ++i) {
            // Five petals 72 degrees apart. The quarter turn taken off puts the first one straight
            // up, at (0.1, -1.63), as y points down.
            double a = i * 2 * std::numbers::pi / 5 - std::numbers::pi / 2;
            p.drawEllipse(QPointF(0.1 + 0.13 * std::cos(a), -1.5 + 0.13 * std::sin(a)), 0.1, 0.1);
        }
        // The petals stop 0.03 short of their common centre; this disc, drawn last, covers the gap
        // and their inner ends.
        withInk(p, colours::sun, 0.04);
        p.drawEllipse(QPointF(0.1, -1.5), 0.08, 0.08);
    }
}

void drawEye(QPainter& p, double x, double pupilDx, double pupilDy, double pupilR) {
    withInk(p, colours::eyeWhite);
    p.drawEllipse(QPointF(x, -0.12), 0.19, 0.25);
    p.setPen(Qt::NoPen);
    p.setBrush(colours::ink);
    p.drawEllipse(QPointF(x + pupilDx, -0.1 + pupilDy), pupilR, pupilR * 1.15);
    p.setBrush(colours::eyeWhite);
    p.drawEllipse(QPointF(x + pupilDx - pupilR * 0.35, -0.1 + pupilDy - pupilR * 0.45),
                  pupilR * 0.35, pupilR * 0.35);
}

// The slant makes the mood. With y down, an inner end at -0.54 against an outer one at -0.36 looks
// worried; drawTry lowers the inner ends instead and looks determined.
void drawBrow(QPainter& p, QPointF outer, QPointF inner, double width) {
    p.setPen(ink(width));
    p.drawLine(outer, inner);
}

void drawCheeks(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(colours::blush);
    p.drawEllipse(QPointF(-0.62, 0.22), 0.16, 0.1);
    p.drawEllipse(QPointF(0.62, 0.22), 0.16, 0.1);
}

void drawHappyEyes(QPainter& p) {
    p.setPen(ink(0.11));
    p.setBrush(Qt::NoBrush);
    for (double x : {-0.36, 0.36}) {
        QPainterPath arc;
        arc.moveTo(x - 0.2, -0.02);
        // A quadratic curve rises only halfway to its control point, so the top of the eye lies at
        // -0.21, not -0.4.
        arc.quadTo(x, -0.4, x + 0.2, -0.02);
        p.drawPath(arc);
    }
}

// The lower lip reaches three quarters of `depth` below the corners: for a depth of 0.5, down to
// 0.575.
void drawGrin(QPainter& p, double width, double depth) {
    QPainterPath mouth;
    mouth.moveTo(-width, 0.2);
    mouth.quadTo(0, 0.28, width, 0.2);
    mouth.cubicTo(width * 0.9, 0.2 + depth, -width * 0.9, 0.2 + depth, -width, 0.2);
    withInk(p, colours::mouth);
    p.drawPath(mouth);
    {
        // Teeth and tongue are plain shapes larger than what shows, and the clip gives them the
        // mouth's edge. At depth 0.5 the tongue spans 0.425 to 0.825, of which only the part above
        // the lip remains.
        const shell::PainterState clipped(p);
        p.setClipPath(mouth);
        p.setPen(Qt::NoPen);
        p.setBrush(colours::eyeWhite);
        p.drawRect(QRectF(-width, 0.1, 2 * width, 0.2));
        p.setBrush(colours::tongue);
        p.drawEllipse(QPointF(0, 0.2 + depth * 0.85), width * 0.55, depth * 0.4);
    }
    // Drawn a second time because the teeth and tongue have covered the inner half of the first
    // outline.
    p.setPen(ink());
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);
}

// A mitten hand: `angle` in degrees turns the whole hand about its centre.
void drawMitten(QPainter& p, QPointF at, double angle, double size, bool thumbUp = false) {
    const shell::PainterState saved(p);
    p.translate(at);
    p.rotate(angle);
    p.scale(size, size);
    // The painter is already scaled by `size`, so the width is divided by it: at 0.6 the pen is
    // 0.125, which comes out at the usual 0.075. A size of zero is not allowed.
    withInk(p, colours::mitten, kLine / size);
    if (thumbUp) {
        p.drawRoundedRect(QRectF(-0.22, -0.1, 0.44, 0.36), 0.14, 0.14);
        p.drawRoundedRect(QRectF(-0.2, -0.42, 0.16, 0.4), 0.08, 0.08);
    } else {
        p.drawEllipse(QPointF(-0.22, 0.02), 0.1, 0.16);  // thumb
        p.drawEllipse(QPointF(0, 0), 0.24, 0.28);
    }
}

void drawFist(QPainter& p, QPointF at, double size) {
    withInk(p, colours::mitten);
    p.drawEllipse(at, size, size * 0.92);
    p.setPen(ink(kLine * 0.8));
    for (double dx : {-0.33, 0.0, 0.33}) {
        p.drawLine(QPointF(at.x() + dx * size, at.y() - size * 0.75),
                   QPointF(at.x() + dx * size, at.y() - size * 0.35));
    }
}

// The poses start each arm just inside the head, such as (0.9, 0.3) at 0.95 from the centre, and
// draw the globe afterwards to hide the joint. The hand later covers the other end.
void drawArm(QPainter& p, QPointF from, QPointF to) {
    p.setPen(QPen(colours::ink, 0.13, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
}

// Call it before drawGlobe: the legs begin at y = 0.9, inside the head.
void drawFeet(QPainter& p, double spread, double y) {
    p.setPen(QPen(colours::ink, 0.13, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-spread * 0.6, 0.9), QPointF(-spread, y - 0.05));
    p.drawLine(QPointF(spread * 0.6, 0.9), QPointF(spread, y - 0.05));
    withInk(p, colours::shoe);
    p.drawEllipse(QPointF(-spread - 0.06, y), 0.22, 0.13);
    p.drawEllipse(QPointF(spread + 0.06, y), 0.22, 0.13);
}

void drawSweat(QPainter& p, QPointF at, double size) {
    QPainterPath drop;
    drop.moveTo(at.x(), at.y() - size);
    drop.cubicTo(at.x() + size * 0.9, at.y() + size * 0.2, at.x() + size * 0.6, at.y() + size * 0.9,
                 at.x(), at.y() + size * 0.9);
    drop.cubicTo(at.x() - size * 0.6, at.y() + size * 0.9, at.x() - size * 0.9, at.y() + size * 0.2,
                 at.x(), at.y() - size);
    withInk(p, colours::sweat, kLine * 0.8);
    p.drawPath(drop);
}

void drawWaveMarks(QPainter& p, double side) {
    p.setPen(ink(0.07));
    p.setBrush(Qt::NoBrush);
    for (double r : {0.2, 0.34}) {
        QRectF box(side * 1.18 - r, -0.62 - r, 2 * r, 2 * r);
        // The left arc mirrors the right one: 20 to 70 degrees becomes 110 to 160.
        p.drawArc(box, side > 0 ? 20 * 16 : 110 * 16, 50 * 16);
    }
}

void drawSparkle(QPainter& p, QPointF at, double size) {
    // Zero is an ordinary size here: drawGotIt shrinks one of its two sparkles to nothing at
    // either end of the twinkle.
    if (size <= 0)
        return;
    QPainterPath star;
    star.moveTo(at.x(), at.y() - size);
    // With the centre as control point each side bends inwards, which makes a star of four points.
    star.quadTo(at.x(), at.y(), at.x() + size, at.y());
    star.quadTo(at.x(), at.y(), at.x(), at.y() + size);
    star.quadTo(at.x(), at.y(), at.x() - size, at.y());
    star.quadTo(at.x(), at.y(), at.x(), at.y() - size);
    withInk(p, colours::sun, 0.05);
    p.drawPath(star);
}

void drawGlow(QPainter& p) {
    p.setPen(QPen(colours::glow, 0.1, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i) {
        // The rays stand 30 degrees apart and are turned by 15, so none falls straight up, where
        // the stem is.
        double a = i * std::numbers::pi / 6 + std::numbers::pi / 12;
        p.drawLine(QPointF(1.12 * std::cos(a), 1.12 * std::sin(a)),
                   QPointF(1.3 * std::cos(a), 1.3 * std::sin(a)));
    }
}

void drawNoWay(QPainter& p) {
    drawFeet(p, 0.38, 1.06);
    drawArm(p, {-0.9, 0.3}, {-1.12, -0.05});
    drawArm(p, {0.9, 0.3}, {1.12, -0.05});
    drawGlobe(p);
    drawSprout(p, false);
    drawEye(p, -0.34, -0.05, 0.03, 0.075);
    drawEye(p, 0.34, -0.05, 0.03, 0.075);
    drawBrow(p, {-0.58, -0.36}, {-0.18, -0.54}, 0.09);
    drawBrow(p, {0.58, -0.36}, {0.18, -0.54}, 0.09);
    // A wobbly, unsure mouth.
    QPainterPath mouth;
    mouth.moveTo(-0.36, 0.44);
    // Four arcs, each 0.18 wide, take the mouth from -0.36 to 0.36. Odd ones peak at 0.38 and even
    // ones dip to 0.50, around the line at 0.44.
    for (int i = 1; i <= 4; ++i)
        mouth.quadTo(-0.36 + (i - 0.5) * 0.18, i % 2 ? 0.32 : 0.56, -0.36 + i * 0.18, 0.44);
    p.setPen(ink(0.11));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);
    // Gloom lines under the left eye.
    p.setPen(ink(0.04));
    for (double x : {-0.5, -0.4, -0.3}) p.drawLine(QPointF(x, 0.17), QPointF(x, 0.3));
    drawSweat(p, {0.95, -0.78}, 0.2);
    drawSweat(p, {-0.98, -0.6}, 0.13);
    drawMitten(p, {-1.2, -0.25}, -20, 0.85);
    drawMitten(p, {1.2, -0.25}, 20, 0.85);
    drawWaveMarks(p, -1);
    drawWaveMarks(p, 1);
}

void drawHeadband(QPainter& p) {
    QPainterPath head;
    head.addEllipse(QPointF(0, 0), 1, 1);
    QPainterPath band;
    band.moveTo(-1.1, -0.55);
    band.quadTo(0, -0.9, 1.1, -0.55);
    band.lineTo(1.1, -0.36);
    band.quadTo(0, -0.7, -1.1, -0.36);
    band.closeSubpath();
    // Cutting the path itself, rather than setting a clip, lets the ink run along the cut ends at
    // its full width.
    band = band.intersected(head);
    withInk(p, colours::band, 0.06);
    p.drawPath(band);
    // The knot and its two tails fly out on the right.
    QPainterPath tails;
    tails.moveTo(0.9, -0.5);
    tails.quadTo(1.2, -0.75, 1.32, -0.58);
    tails.lineTo(1.05, -0.42);
    tails.moveTo(0.9, -0.45);
    tails.quadTo(1.22, -0.4, 1.3, -0.22);
    tails.lineTo(0.98, -0.32);
    p.drawPath(tails);
    // The knot comes last, to cover the roots of both tails.
    p.drawEllipse(QPointF(0.92, -0.46), 0.09, 0.09);
}

void drawTry(QPainter& p) {
    drawFeet(p, 0.55, 1.22);
    drawArm(p, {-0.75, 0.55}, {-0.95, 0.35});
    drawArm(p, {0.75, 0.55}, {0.95, 0.35});
    drawGlobe(p);
    drawSprout(p, false);
    drawHeadband(p);
    drawEye(p, -0.34, 0.02, 0.02, 0.115);
    drawEye(p, 0.34, -0.02, 0.02, 0.115);
    // Brows down to the middle, pressing on the tops of the eyes.
    drawBrow(p, {-0.62, -0.4}, {-0.14, -0.22}, 0.13);
    drawBrow(p, {0.62, -0.4}, {0.14, -0.22}, 0.13);
    // Teeth set.
    withInk(p, colours::eyeWhite);
    p.drawRoundedRect(QRectF(-0.3, 0.3, 0.6, 0.24), 0.08, 0.08);
    p.setPen(ink(0.045));
    p.drawLine(QPointF(-0.28, 0.42), QPointF(0.28, 0.42));
    for (double x : {-0.1, 0.1}) p.drawLine(QPointF(x, 0.31), QPointF(x, 0.53));
    drawFist(p, {-0.98, 0.2}, 0.27);
    drawFist(p, {0.98, 0.2}, 0.27);
}

void drawGotIt(QPainter& p, const Motion& m) {
    if (m.glowing)
        drawGlow(p);
    drawFeet(p, 0.38, 1.06);
    drawArm(p, {-0.88, 0.45}, {-1.08, 0.65});
    drawArm(p, {0.9, 0.35}, {1.1, 0.2});
    drawGlobe(p);
    drawSprout(p, false);
    drawHappyEyes(p);
    drawCheeks(p);
    drawGrin(p, 0.46, 0.5);
    drawMitten(p, {-1.13, 0.72}, 30, 0.6);
    drawMitten(p, {1.15, 0.12}, 0, 0.7, true);
    // The two sparkles trade places as `twinkle` goes from 0 to 1: at 0.8 they measure 0.224 and
    // 0.032.
    drawSparkle(p, {-1.02, -0.92}, 0.28 * m.twinkle);
    drawSparkle(p, {1.1, -0.95}, 0.16 * (1 - m.twinkle));
}

// The bloom makes this the tallest pose: its top petal ends 1.75 radii above the centre, outline
// included, so the caller must leave that much room.
void drawCheer(QPainter& p) {
    drawFeet(p, 0.4, 1.08);
    drawArm(p, {-0.85, -0.35}, {-1.2, -0.95});
    drawArm(p, {0.85, -0.35}, {1.2, -0.95});
    drawGlobe(p);
    drawSprout(p, true);
    drawHappyEyes(p);
    drawCheeks(p);
    drawGrin(p, 0.4, 0.42);
    drawMitten(p, {-1.25, -1.05}, -25, 0.75);
    drawMitten(p, {1.25, -1.05}, 25, 0.75);
}

// The game always shows a face in a box of about square shape (41 x 41 beside the meter,
// 73 x 75 on Hero), whatever its stored size. So each face is drawn in a square design box
// and stretched to its stored size: on screen the head is round, and the same size in all
// three faces.
constexpr double kDesignBox = 100;

struct FaceLayout {
    Expression expression;
    int width, height;
    // The whole pose must fit the box of 100, not just the head: for Try the shoes end at about 50
    // + 33 * 1.39 = 96.
    double cx, cy, radius;  // in the design box
};

FaceLayout layoutOf(Face face) {
    switch (face) {
        case Face::NoWay:
            return {Expression::NoWay, 160, 145, 50, 54, 33};
        case Face::Try:
            return {Expression::Try, 105, 138, 50, 50, 33};
        case Face::GotIt:
            break;
    }
    // GotIt leaves the switch to arrive here, so the function returns a layout on every path.
    return {Expression::GotIt, 105, 110, 48, 54, 34};
}

}  // namespace

// The centre and radius are in the caller's own coordinates. Every expression follows `m.bob`, but
// only GotIt uses the glow and the twinkle.
void drawCharacter(QPainter& p, Expression e, double cx, double cy, double radius,
                   const Motion& m) {
    const shell::PainterState saved(p);
    p.setRenderHint(QPainter::Antialiasing);
    // `bob` is a share of the radius and lifts the figure, as y points down: 0.10 at radius 34
    // raises it by 3.4. Moving before scaling keeps cx and cy in the caller's units.
    p.translate(cx, cy - m.bob * radius);
    p.scale(radius, radius);
    switch (e) {
        case Expression::NoWay:
            drawNoWay(p);
            break;
        case Expression::Try:
            drawTry(p);
            break;
        case Expression::GotIt:
            drawGotIt(p, m);
            break;
        case Expression::Cheer:
            drawCheer(p);
            break;
    }
}

QImage drawFace(Face face, const Motion& m) {
    const FaceLayout l = layoutOf(face);
    QImage image(l.width, l.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be filled before anything is painted on it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The two scales differ on purpose: NoWay gets 1.6 by 1.45, so its head is stored wider than
    // high and turns round again in a square box.
    p.scale(l.width / kDesignBox, l.height / kDesignBox);
    drawCharacter(p, l.expression, l.cx, l.cy, l.radius, m);
    return image;
}

QImage drawIconArt(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The head fills the square; the sprout pokes out at the top.
    const double r = size * 0.36;
    // Measured against the side, the head's outline ends at about 0.97 and the leaves at about
    // 0.06, so both stay inside the square.
    p.translate(size * 0.5, size * 0.6);
    p.scale(r, r);
    drawGlobe(p);
    drawSprout(p, false);
    drawHappyEyes(p);
    drawGrin(p, 0.5, 0.5);
    return image;
}

QImage drawGroundedIconArt(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colours::sceneGround);
    // A phone may keep only the circle of 80 % of the side around the centre; three quarters
    // of the side keep the whole head and its sprout within it.
    const int art = size * 3 / 4;
    QPainter p(&image);
    // An odd remainder is rounded down: for 180 the art is 135 wide and has 22 pixels before it
    // and 23 after.
    p.drawImage((size - art) / 2, (size - art) / 2, drawIconArt(art));
    return image;
}

}  // namespace velquo::tools
