#include <cstdlib>

#include "decode/icon_decoder.h"

// Any bytes: either an error with a message, or a picture whose pixels fill its stated size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velquo::decode::DecodeResult r = velquo::decode::decodeIcon({data, size});
    const auto& image = r.image;
    const bool consistent =
        r.ok() ? image.width > 0 && image.height > 0 &&
                     image.argb.size() == static_cast<std::size_t>(image.width) * image.height
               : image.argb.empty() && !r.error.empty();
    if (!consistent)
        std::abort();
    return 0;
}
