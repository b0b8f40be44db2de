/*
 * Decodes the first image of an .ico file from memory: an uncompressed bitmap of 1, 4 or 8 bits
 * per pixel with a palette, followed by a 1-bit mask. decodeIcon checks the directory, then the
 * bitmap header, then the full extent of palette, colour rows and mask, each before reading what
 * depends on it. The pixel loop can therefore use plain pointers, and only the palette index still
 * needs a test there.
 */
#include "decode/icon_decoder.h"

#include <cstddef>

namespace velquo::decode {
namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kBitmapHeaderSize = 40;

// Goes from the highest byte down, so the bytes 28 01 give 0x01, then 0x0128. It checks no bounds:
// the caller must have made sure that at + bytes fits, with bytes at most 4.
std::uint32_t readLe(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Bitmap rows are padded to whole 32-bit words.
std::size_t rowStride(int width, int bitsPerPixel) {
    // For example, 34 pixels at 4 bits are 136 bits, which take 5 words or 20 bytes.
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32 * 4;
}

// The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte 1, shift 0,
// the low half. The depth must divide 8, so that no pixel straddles two bytes.
int bitsAt(const std::uint8_t* row, int x, int bitsPerPixel) {
    std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bitsPerPixel);
    int shift = 8 - bitsPerPixel - static_cast<int>(bit % 8);
    return (row[bit / 8] >> shift) & ((1 << bitsPerPixel) - 1);
}

}  // namespace

DecodeResult decodeIcon(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kDirectorySize + kEntrySize)
        return DecodeResult::failure("truncated icon");
    if (readLe(bytes, 0, 2) != 0 || readLe(bytes, 2, 2) != 1 || readLe(bytes, 4, 2) == 0) {
        return DecodeResult::failure("not an icon file");
    }

    // The first entry is the one the window shows.
    const std::size_t entry = kDirectorySize;
    const std::size_t size = readLe(bytes, entry + 8, 4);
    const std::size_t offset = readLe(bytes, entry + 12, 4);
    // Comparing offset first keeps the subtraction from wrapping, and adding the two is avoided.
    // The minimum size covers all the header reads below.
    if (offset > bytes.size() || size > bytes.size() - offset || size < kBitmapHeaderSize) {
        return DecodeResult::failure("icon image outside the file");
    }
    const auto bitmap = bytes.subspan(offset, size);
    if (readLe(bitmap, 0, 4) != kBitmapHeaderSize)
        return DecodeResult::failure("not a bitmap icon");

    // Read as signed, so a height with the top bit set turns negative and is refused below.
    const auto width = static_cast<std::int32_t>(readLe(bitmap, 4, 4));
    const auto doubledHeight = static_cast<std::int32_t>(readLe(bitmap, 8, 4));
    const int bitsPerPixel = static_cast<int>(readLe(bitmap, 14, 2));
    const std::uint32_t compression = readLe(bitmap, 16, 4);
    // The bitmap's height counts the colour rows and the mask rows together.
    if (width <= 0 || width > 256 || doubledHeight <= 0 || doubledHeight > 512 ||
        doubledHeight % 2 != 0) {
        return DecodeResult::failure("bad icon size");
    }
    if (compression != 0 || (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8)) {
        return DecodeResult::failure("unsupported icon depth");
    }
    const int height = doubledHeight / 2;
    std::size_t colours = readLe(bitmap, 32, 4);
    // Zero stands for a full palette, and a count beyond what the depth can index is treated
    // alike: at 4 bits both become 16. The count also decides where the colour rows begin.
    if (colours == 0 || colours > (std::size_t{1} << bitsPerPixel))
        colours = std::size_t{1} << bitsPerPixel;

    const std::size_t paletteAt = kBitmapHeaderSize;
    const std::size_t colourAt = paletteAt + colours * 4;
    const std::size_t colourStride = rowStride(width, bitsPerPixel);
    const std::size_t maskAt = colourAt + colourStride * static_cast<std::size_t>(height);
    const std::size_t maskStride = rowStride(width, 1);
    // A 32 x 32 icon with 16 colours at 4 bits has its palette at 40, colour rows at 104 and mask
    // at 616, and needs 744 bytes.
    if (maskAt + maskStride * static_cast<std::size_t>(height) > bitmap.size()) {
        return DecodeResult::failure("truncated icon");
    }

    Image image;
    image.width = width;
    image.height = height;
    image.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up.
        const std::size_t stored = static_cast<std::size_t>(height - 1 - y);
        const std::uint8_t* colourRow = bitmap.data() + colourAt + stored * colourStride;
        const std::uint8_t* maskRow = bitmap.data() + maskAt + stored * maskStride;
        for (int x = 0; x < width; ++x) {
            auto index = static_cast<std::size_t>(bitsAt(colourRow, x, bitsPerPixel));
            // A palette may be shorter than the depth allows: with 10 colours at 4 bits, index 12
            // would read colour rows as a palette entry.
            if (index >= colours)
                return DecodeResult::failure("pixel index beyond the palette");
            const std::uint8_t* quad = bitmap.data() + paletteAt + index * 4;  // blue, green, red
            // A set mask bit means transparent. The palette entry's fourth byte is not used, so
            // alpha comes from the mask alone.
            std::uint32_t alpha = bitsAt(maskRow, x, 1) ? 0u : 0xFF000000u;
            image.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)] =
                alpha | std::uint32_t{quad[2]} << 16 | std::uint32_t{quad[1]} << 8 | quad[0];
        }
    }
    return {std::move(image), {}};
}

}  // namespace velquo::decode
