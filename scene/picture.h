#pragma once

#include <cstdint>
#include <memory>

#include "decode/image.h"

namespace velquo::scene {

// A decoded picture with an identity. Controls share a picture by holding the same object;
// equal pixels never make equal pictures, only the Handle tells them apart. The pixels are
// immutable, so pictures of the same art may hold one decoded copy between them.
class Picture {
  public:
    explicit Picture(decode::Image image);
    explicit Picture(std::shared_ptr<const decode::Image> pixels);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Unique among the pictures alive at the same time.
    std::int32_t handle() const { return handle_; }
    const decode::Image& image() const { return *pixels_; }
    // The decoded pixels, shared by every picture of the same art in a run.
    const std::shared_ptr<const decode::Image>& pixels() const { return pixels_; }
    int width() const { return pixels_->width; }
    int height() const { return pixels_->height; }

    static std::size_t liveCount();

  private:
    std::int32_t handle_;
    std::shared_ptr<const decode::Image> pixels_;
};

using PictureRef = std::shared_ptr<const Picture>;

inline bool samePicture(const PictureRef& a, const PictureRef& b) {
    return a && b && a->handle() == b->handle();
}

}  // namespace velquo::scene
