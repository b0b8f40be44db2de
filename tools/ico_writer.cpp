#include "tools/ico_writer.h"

#include <stdexcept>

#include "tools/quantize.h"

namespace velquo::tools {
namespace {

constexpr int kSide = 32;
constexpr int kColours = 16;
constexpr std::uint32_t kColourBytes =
    kSide * kSide / 2;                           // 4 bits a pixel, rows already 4-byte aligned
constexpr std::uint32_t kMaskBytes = kSide * 4;  // 32 bits a row
constexpr std::uint32_t kHeaderBytes = 40;
constexpr std::uint32_t kImageBytes = kHeaderBytes + kColours * 4 + kColourBytes + kMaskBytes;
constexpr std::uint32_t kImageOffset = 6 + 16;

void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> encodeIcon16(const QImage& image) {
    if (image.width() != kSide || image.height() != kSide)
        throw std::runtime_error("icon must be 32 x 32");
    // Index 0 is black, which a masked pixel carries so that the mask alone decides what shows.
    Palette palette{{0, 0, 0}};
    for (const Rgb& c : choosePalette({&image, 1}, kColours - 1)) palette.push_back(c);
    palette.resize(kColours);
    const std::vector<std::uint8_t> indices = mapToPalette(image, palette, 0);

    std::vector<std::uint8_t> out;
    put(out, 0, 2);  // icon directory: reserved, type 1 (icon), one image
    put(out, 1, 2);
    put(out, 1, 2);
    out.push_back(kSide);  // the one entry
    out.push_back(kSide);
    out.push_back(kColours);
    out.push_back(0);
    put(out, 1, 2);  // planes
    put(out, 4, 2);  // bits per pixel
    put(out, kImageBytes, 4);
    put(out, kImageOffset, 4);

    put(out, kHeaderBytes, 4);  // bitmap header; its height counts colour and mask rows
    put(out, kSide, 4);
    put(out, kSide * 2, 4);
    put(out, 1, 2);
    put(out, 4, 2);
    put(out, 0, 4);  // no compression
    put(out, kColourBytes + kMaskBytes, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, kColours, 4);
    put(out, 0, 4);
    for (const Rgb& c : palette) {
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
    // Rows bottom-up: first the colour bits, two pixels a byte, then the mask bits.
    for (int y = kSide - 1; y >= 0; --y) {
        for (int x = 0; x < kSide; x += 2) {
            std::size_t i = static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x);
            out.push_back(static_cast<std::uint8_t>(indices[i] << 4 | indices[i + 1]));
        }
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = kSide - 1; y >= 0; --y) {
        for (int byte = 0; byte < 4; ++byte) {
            std::uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                if (isGround(argb.pixel(byte * 8 + bit, y)))
                    bits |= static_cast<std::uint8_t>(0x80 >> bit);
            }
            out.push_back(bits);
        }
    }
    if (out.size() != kImageOffset + kImageBytes)
        throw std::runtime_error("icon layout is off");
    return out;
}

}  // namespace velquo::tools
