#pragma once

#include <QImage>
#include <QPainter>

namespace velquo::tools {

// The game's one character: a small Earth, a blue globe with green lands, a sprout on top,
// mitten hands and little shoes. Its three faces go with the three comments of the meter.
enum class Expression {
    NoWay,  // 無理ムリ: worried, sweating, waving it off
    Try,    // がんばる: headband on, brows down, fists up
    GotIt,  // もらった: eyes shut with joy, a big grin, thumb up
    Cheer,  // the ending: both arms up, the sprout in bloom
};

// Where in the animation the GotIt face is: frame 0 is the still the game shows.
struct Motion {
    double bob = 0;        // upward hop, in head radii
    double twinkle = 0;    // 0..1, size of the sparkle beside the head
    bool glowing = false;  // a warm shine around the head on the loudest beats
};

// Draws the character with its head of radius `radius` centred on (cx, cy).
void drawCharacter(QPainter& p, Expression e, double cx, double cy, double radius,
                   const Motion& m = {});

// The three stored face pictures.
enum class Face { NoWay, Try, GotIt };

// A face at its stored size, on a fully transparent ground.
QImage drawFace(Face face, const Motion& m = {});

// The window icon's art at any size: the head alone, grinning.
QImage drawIconArt(int size);

// The icon a phone shows for the installed page: the same head on the scene's ground, filling
// the square, with the head inside the circle a phone may cut the square to.
QImage drawGroundedIconArt(int size);

}  // namespace velquo::tools
