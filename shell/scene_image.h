#pragma once

#include <QImage>

#include "scene/image.h"

namespace velquo::shell {

// A decoded picture as a Qt image of its own, transparent where the picture is.
QImage toQImage(const scene::Image& image);

}  // namespace velquo::shell
