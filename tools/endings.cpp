/*
 * Paints the two ending pictures from simple vector shapes. Each picture function opens a scaled
 * canvas, then calls the shape helpers from back to front, since later shapes cover earlier ones,
 * and draws the character last. The helpers take positions and sizes in design units and set their
 * own pen and brush, so they can be called in any order without passing colours on to each other.
 */
#include "tools/endings.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

#include "tools/character.h"
#include "tools/palette_colours.h"

namespace velquo::tools {
namespace {

const QColor kRainbow[] = {{0xe5, 0x39, 0x35}, {0xfb, 0x8c, 0x00}, {0xfd, 0xd8, 0x35},
                           {0x43, 0xa0, 0x47}, {0x1e, 0x88, 0xe5}, {0x8e, 0x44, 0xad}};

void drawRainbow(QPainter& p, QPointF centre, double outer, double band) {
    p.setPen(Qt::NoPen);
    double r = outer;
    for (const QColor& c : kRainbow) {
        QPainterPath ring;
        ring.moveTo(centre.x() - r, centre.y());
        // Qt counts angles counter-clockwise from the right, so 180 with a sweep of -180 runs from
        // the left foot over the top to the right foot. The inner arc comes back the other way,
        // which closes the band.
        ring.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 180, -180);
        ring.lineTo(centre.x() + r - band, centre.y());
        ring.arcTo(
            QRectF(centre.x() - r + band, centre.y() - r + band, 2 * (r - band), 2 * (r - band)), 0,
            180);
        ring.closeSubpath();
        p.setBrush(c);
        p.drawPath(ring);
        r -= band;
    }
}

void drawCloud(QPainter& p, QPointF at, double size, double line) {
    QPainterPath cloud;
    cloud.addEllipse(at + QPointF(-0.55, 0.1) * size, 0.45 * size, 0.35 * size);
    cloud.addEllipse(at + QPointF(0, -0.15) * size, 0.55 * size, 0.5 * size);
    cloud.addEllipse(at + QPointF(0.6, 0.1) * size, 0.45 * size, 0.35 * size);
    cloud.addRoundedRect(QRectF(at.x() - 0.9 * size, at.y(), 1.9 * size, 0.45 * size), 0.2 * size,
                         0.2 * size);
    // The puffs overlap. Winding fill keeps the overlaps solid, and simplified() then merges them
    // into one outline, so the pen does not trace the edges inside the cloud. The fill rule must
    // be set first because simplified() works by it.
    cloud.setFillRule(Qt::WindingFill);
    cloud = cloud.simplified();
    p.setPen(QPen(colours::cloudEdge, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colours::cloud);
    p.drawPath(cloud);
}

void drawSun(QPainter& p, QPointF at, double r, double line) {
    p.setPen(QPen(colours::sunEdge, line * 1.6, Qt::SolidLine, Qt::RoundCap));
    // Twelve rays, 30 degrees apart, from 1.25 to 1.6 radii, which leaves a gap around the disc.
    for (int i = 0; i < 12; ++i) {
        double a = i * std::numbers::pi / 6;
        p.drawLine(at + QPointF(std::cos(a), std::sin(a)) * r * 1.25,
                   at + QPointF(std::cos(a), std::sin(a)) * r * 1.6);
    }
    p.setPen(QPen(colours::sunEdge, line));
    p.setBrush(colours::sun);
    p.drawEllipse(at, r, r);
    // A content face: shut eyes and a smile.
    p.setPen(QPen(colours::sunEdge, line, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (double dx : {-0.38, 0.38}) {
        p.drawArc(QRectF(at.x() + (dx - 0.18) * r, at.y() - 0.3 * r, 0.36 * r, 0.3 * r), 0,
                  180 * 16);
    }
    // drawArc takes sixteenths of a degree. This arc runs from 200 to 340 degrees through the
    // bottom, so it curves as a smile, while the eyes above use the top half from 0 to 180.
    p.drawArc(QRectF(at.x() - 0.4 * r, at.y() - 0.1 * r, 0.8 * r, 0.6 * r), 200 * 16, 140 * 16);
}

void drawHeart(QPainter& p, QPointF at, double size, double line) {
    QPainterPath heart;
    // Starts at the lower tip, goes up the left side to the notch, and comes down the right as its
    // mirror image.
    heart.moveTo(at + QPointF(0, 0.35) * size);
    heart.cubicTo(at + QPointF(-1.0, -0.3) * size, at + QPointF(-0.45, -0.95) * size,
                  at + QPointF(0, -0.45) * size);
    heart.cubicTo(at + QPointF(0.45, -0.95) * size, at + QPointF(1.0, -0.3) * size,
                  at + QPointF(0, 0.35) * size);
    p.setPen(QPen(colours::ink, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colours::petal);
    p.drawPath(heart);
}

// Grows upward from `foot`. The crown reaches down to 0.36 h and the trunk up to 0.45 h, so the
// crown has to be drawn second to hide the trunk's end.
void drawTree(QPainter& p, QPointF foot, double h, double line) {
    p.setPen(QPen(colours::ink, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colours::trunk);
    p.drawRect(QRectF(foot.x() - h * 0.07, foot.y() - h * 0.45, h * 0.14, h * 0.45));
    p.setBrush(colours::land);
    p.drawEllipse(QPointF(foot.x(), foot.y() - h * 0.7), h * 0.32, h * 0.34);
}

void drawFlower(QPainter& p, QPointF at, double r, const QColor& c, double line) {
    p.setPen(QPen(colours::ink, line));
    p.setBrush(c);
    for (int i = 0; i < 5; ++i) {
        double a = i * 2 * std::numbers::pi / 5;
        p.drawEllipse(at + QPointF(std::cos(a), std::sin(a)) * r, r * 0.75, r * 0.75);
    }
    // The middle goes on last, over the inner ends of the five petals.
    p.setBrush(colours::sun);
    p.drawEllipse(at, r * 0.6, r * 0.6);
}

// Both endings show squeezed into a square box of 103 x 103, so each is drawn in a square
// design box and stretched to its stored size: on screen the circles come out round.
QImage canvas(int w, int h, double designSide, QPainter& p) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the ground has to be cleared before painting.
    image.fill(Qt::transparent);
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // For the small picture this scales x by 96 / 96 = 1 and y by 72 / 96 = 0.75, so design point
    // (48, 72) is stored at (48, 54). begin() resets the painter, so the hint and scale must
    // follow it.
    p.scale(w / designSide, h / designSide);
    return image;
}

}  // namespace

QImage drawFinSmall() {
    QPainter p;
    QImage image = canvas(96, 72, 96, p);
    drawRainbow(p, {48, 72}, 45, 4.5);
    // The clouds come after the rainbow to cover part of its feet.
    drawCloud(p, {13, 70}, 11, 1.5);
    drawCloud(p, {83, 70}, 11, 1.5);
    drawHeart(p, {14, 18}, 8, 1.5);
    drawHeart(p, {84, 22}, 6, 1.5);
    drawCharacter(p, Expression::Cheer, 48, 60, 23);
    p.end();
    return image;
}

QImage drawFinLarge() {
    QPainter p;
    QImage image = canvas(470, 640, 470, p);
    const double line = 5;
    drawSun(p, {372, 82}, 46, line);
    drawRainbow(p, {235, 330}, 205, 17);
    drawCloud(p, {62, 315}, 52, line);
    drawCloud(p, {408, 315}, 52, line);
    drawHeart(p, {70, 110}, 30, line);
    drawHeart(p, {140, 50}, 19, line);

    // The hill the character stands on, with trees and flowers.
    QPainterPath hill;
    hill.moveTo(0, 470);
    hill.lineTo(0, 418);
    // With both control points at 380 the crest is at (418 + 3 x 380 + 3 x 380 + 418) / 8 = 389.5,
    // halfway across.
    hill.cubicTo(120, 380, 350, 380, 470, 418);
    hill.lineTo(470, 470);
    hill.closeSubpath();
    p.setPen(QPen(colours::ink, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colours::hill);
    p.drawPath(hill);
    drawTree(p, {45, 440}, 90, line);
    drawTree(p, {428, 442}, 80, line);
    drawFlower(p, {125, 448}, 9, colours::petal, 2.5);
    drawFlower(p, {340, 452}, 9, colours::eyeWhite, 2.5);
    drawFlower(p, {235, 458}, 7, colours::sun, 2.5);

    // The head's lower edge, 282 + 108 = 390, is level with the crest of the hill.
    drawCharacter(p, Expression::Cheer, 235, 282, 108);
    p.end();
    return image;
}

}  // namespace velquo::tools
