#pragma once

#include <QImage>

#include <span>
#include <vector>

#include "tools/gif_writer.h"

namespace velquo::tools {

// A pixel counts as part of the figure when it is at least half covered; the rest is ground.
inline bool isGround(QRgb pixel) {
    return qAlpha(pixel) < 128;
}

// Picks up to `maxColours` colours for the figure pixels of all `images` by median cut, so that a
// still and the frames of an animation can share one palette.
Palette choosePalette(std::span<const QImage> images, int maxColours);

// Lays `figure` into a 256-entry palette around the reserved transparent index, whose entry is
// white: the ground of every picture.
Palette withGround(const Palette& figure, int transparentIndex);

// Maps every pixel to its nearest palette entry; ground pixels take `transparentIndex`, which
// no figure pixel ever does.
std::vector<std::uint8_t> mapToPalette(const QImage& image, const Palette& palette,
                                       int transparentIndex);

}  // namespace velquo::tools
