#pragma once

#include <cstdint>
#include <memory>

#include "scene/image.h"

namespace velquo::scene {

// A decoded picture with an identity. Controls share a picture by holding the same object;
// equal pixels never make equal pictures, only the Handle tells them apart.
class Picture {
  public:
    explicit Picture(Image image);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Unique among the pictures alive at the same time.
    std::int32_t handle() const { return handle_; }
    const Image& image() const { return image_; }
    int width() const { return image_.width; }
    int height() const { return image_.height; }

    static std::size_t liveCount();

  private:
    std::int32_t handle_;
    Image image_;
};

using PictureRef = std::shared_ptr<const Picture>;

inline bool samePicture(const PictureRef& a, const PictureRef& b) {
    return a && b && a->handle() == b->handle();
}

}  // namespace velquo::scene
