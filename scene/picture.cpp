#include "scene/picture.h"

#include <limits>
#include <unordered_set>

#include "scene/programmer_error.h"

namespace velquo::scene {
namespace {

// The game runs on one thread, so a plain registry is enough.
struct HandleRegistry {
    std::unordered_set<std::int32_t> live;
    std::int32_t next = 1;

    std::int32_t acquire() {
        // Handles wrap after 2^31 pictures; skip any still in use so identity stays unique.
        while (live.contains(next) || next <= 0) {
            next = next == std::numeric_limits<std::int32_t>::max() ? 1 : next + 1;
        }
        std::int32_t h = next;
        next = next == std::numeric_limits<std::int32_t>::max() ? 1 : next + 1;
        live.insert(h);
        return h;
    }
};

HandleRegistry& registry() {
    static HandleRegistry r;
    return r;
}

}  // namespace

Picture::Picture(decode::Image image)
    : Picture(std::make_shared<const decode::Image>(std::move(image))) {}

Picture::Picture(std::shared_ptr<const decode::Image> pixels)
    : handle_(registry().acquire()), pixels_(std::move(pixels)) {
    if (!pixels_)
        programmerError("a picture made from no pixels");
}

Picture::~Picture() {
    if (registry().live.erase(handle_) != 1)
        programmerError("a picture's handle was not live when it went");
}

std::size_t Picture::liveCount() {
    return registry().live.size();
}

}  // namespace velquo::scene
