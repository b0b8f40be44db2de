/*
 * Indexes the embedded name and picture tables by enum value, so both must keep the enum's order.
 */
#include "assets/embedded.h"

#include <cstddef>
#include <iterator>

namespace velquo::assets {

const char* artName(Art art) {
    const auto i = static_cast<std::size_t>(art);
    return i < std::size(kArtNames) ? kArtNames[i] : "?";
}

std::span<const std::uint8_t> gif(Art art) {
    const auto i = static_cast<std::size_t>(art);
    // A negative value, wrapped huge by the cast, also gives the empty span.
    return i < std::size(data::kPictures) ? data::kPictures[i] : std::span<const std::uint8_t>{};
}

std::span<const std::uint8_t> windowIcon() {
    return data::kIcon;
}

}  // namespace velquo::assets
