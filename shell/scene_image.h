#pragma once

#include <QImage>

#include "decode/image.h"

namespace velquo::shell {

// A decoded picture as a Qt image of its own, transparent where the picture is.
QImage toQImage(const decode::Image& image);

}  // namespace velquo::shell
