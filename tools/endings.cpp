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
        ring.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 180, -180);
        ring.lineTo(centre.x() + r - band, centre.y());
        ring.arcTo(QRectF(centre.x() - r + band, centre.y() - r + band, 2 * (r - band), 2 * (r - band)), 0, 180);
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
    cloud.addRoundedRect(QRectF(at.x() - 0.9 * size, at.y(), 1.9 * size, 0.45 * size), 0.2 * size, 0.2 * size);
    cloud = cloud.simplified();
    p.setPen(QPen(colours::cloudEdge, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colours::cloud);
    p.drawPath(cloud);
}

void drawSun(QPainter& p, QPointF at, double r, double line) {
    p.setPen(QPen(colours::sunEdge, line * 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i) {
        double a = i * std::numbers::pi / 6;
        p.drawLine(at + QPointF(std::cos(a), std::sin(a)) * r * 1.25, at + QPointF(std::cos(a), std::sin(a)) * r * 1.6);
    }
    p.setPen(QPen(colours::sunEdge, line));
    p.setBrush(colours::sun);
    p.drawEllipse(at, r, r);
    // A content face: shut eyes and a smile.
    p.setPen(QPen(colours::sunEdge, line, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (double dx : {-0.38, 0.38}) {
        p.drawArc(QRectF(at.x() + (dx - 0.18) * r, at.y() - 0.3 * r, 0.36 * r, 0.3 * r), 0, 180 * 16);
    }
    p.drawArc(QRectF(at.x() - 0.4 * r, at.y() - 0.1 * r, 0.8 * r, 0.6 * r), 200 * 16, 140 * 16);
}

void drawHeart(QPainter& p, QPointF at, double size, double line) {
    QPainterPath heart;
    heart.moveTo(at + QPointF(0, 0.35) * size);
    heart.cubicTo(at + QPointF(-1.0, -0.3) * size, at + QPointF(-0.45, -0.95) * size, at + QPointF(0, -0.45) * size);
    heart.cubicTo(at + QPointF(0.45, -0.95) * size, at + QPointF(1.0, -0.3) * size, at + QPointF(0, 0.35) * size);
    p.setPen(QPen(colours::ink, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colours::petal);
    p.drawPath(heart);
}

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
    p.setBrush(colours::sun);
    p.drawEllipse(at, r * 0.6, r * 0.6);
}

QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

QImage drawFinSmall() {
    QImage image = canvas(96, 72);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawRainbow(p, {48, 58}, 45, 4);
    drawCloud(p, {14, 56}, 12, 1.5);
    drawCloud(p, {82, 56}, 12, 1.5);
    drawCharacter(p, Expression::GotIt, 48, 46, 17);
    return image;
}

QImage drawFinLarge() {
    QImage image = canvas(470, 640);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double line = 6;
    drawSun(p, {360, 105}, 58, line);
    drawRainbow(p, {235, 430}, 225, 20);
    drawCloud(p, {70, 410}, 62, line);
    drawCloud(p, {400, 410}, 62, line);
    drawHeart(p, {80, 140}, 34, line);
    drawHeart(p, {150, 70}, 22, line);

    // The hill the character stands on, with trees and flowers.
    QPainterPath hill;
    hill.moveTo(0, 640);
    hill.lineTo(0, 560);
    hill.cubicTo(120, 505, 350, 505, 470, 560);
    hill.lineTo(470, 640);
    hill.closeSubpath();
    p.setPen(QPen(colours::ink, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colours::hill);
    p.drawPath(hill);
    drawTree(p, {50, 590}, 110, line);
    drawTree(p, {425, 592}, 95, line);
    drawFlower(p, {130, 605}, 11, colours::petal, 3);
    drawFlower(p, {335, 610}, 11, colours::eyeWhite, 3);
    drawFlower(p, {250, 622}, 9, colours::sun, 3);

    drawCharacter(p, Expression::Cheer, 235, 390, 140);
    return image;
}

}  // namespace velquo::tools
