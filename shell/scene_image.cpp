#include "shell/scene_image.h"

namespace velquo::shell {

QImage toQImage(const decode::Image& image) {
    // 0xAARRGGBB words are exactly Qt's ARGB32 pixels; copy, since the scene owns its data.
    return QImage(reinterpret_cast<const uchar*>(image.argb.data()), image.width, image.height,
                  image.width * 4, QImage::Format_ARGB32)
        .copy();
}

}  // namespace velquo::shell
