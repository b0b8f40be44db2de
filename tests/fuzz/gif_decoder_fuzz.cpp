#include <cstdlib>

#include "decode/gif_decoder.h"

// Any bytes: either an error with a message, or a picture whose pixels fill its stated size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velquo::decode::DecodeResult r = velquo::decode::decodeGif({data, size});
    const auto& image = r.image;
    const bool consistent =
        r.ok()
            ? image.width > 0 && image.height > 0 && image.width <= 4096 && image.height <= 4096 &&
                  image.argb.size() == static_cast<std::size_t>(image.width) * image.height
            : image.argb.empty();
    if (!consistent)
        std::abort();
    for (std::uint32_t p : image.argb) {
        if ((p >> 24) != 0 && (p >> 24) != 0xFF)
            std::abort();
    }
    return 0;
}
