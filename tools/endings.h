#pragma once

#include <QImage>

namespace velquo::tools {

// The ending pictures of a saved, happy Earth, on a fully transparent ground.
QImage drawFinSmall();  // 96 x 72: the character asleep and smiling under a rainbow
QImage drawFinLarge();  // 470 x 640: the character cheering on a green hill, sun and rainbow above

}  // namespace velquo::tools
