/*
 * Checks the icon decoder against .ico files built in memory, so that every byte under test is
 * known. One builder lays out directory, bitmap header, palette, colour rows and mask. The first
 * test decodes its output and compares each visible pixel with a grey computed separately from the
 * same palette index. The second alters one sound file in a different way per case and expects a
 * matching error and an empty image. Its patches use fixed byte offsets, so they depend on the
 * builder's exact layout.
 */
#include "decode/icon_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velquo::decode {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low `bytes` bytes of `value`, least significant first, as the format stores numbers:
// put(out, 40, 4) adds 40, 0, 0, 0.
void put(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A one-image .ico of `width` x `height` at `bits` per pixel: `rows` gives the palette index
// of each pixel top row first, `masked` the pixels the mask hides. Palette entry i is grey
// level 16 * i.
Bytes makeIcon(int width, int height, int bits, const std::vector<std::vector<int>>& rows,
               const std::vector<std::pair<int, int>>& masked = {}) {
    const int colours = 1 << bits;
    // Rows are padded to whole 32-bit words: 3 pixels at 4 bits are 12 bits, which round up to 4
    // bytes.
    const std::size_t colourStride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const std::size_t maskStride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    const std::size_t size = 40 + 4 * colours + (colourStride + maskStride) * height;
    Bytes out;
    put(out, 0, 2);
    put(out, 1, 2);
    put(out, 1, 2);
    out.insert(out.end(),
               {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height), 0, 0});
    put(out, 1, 2);
    put(out, static_cast<std::uint32_t>(bits), 2);
    put(out, static_cast<std::uint32_t>(size), 4);
    // The image data follows the 6-byte file header and the single 16-byte directory entry.
    put(out, 22, 4);
    put(out, 40, 4);
    put(out, static_cast<std::uint32_t>(width), 4);
    // The bitmap header counts the colour rows and the mask rows together, hence twice the visible
    // height.
    put(out, static_cast<std::uint32_t>(2 * height), 4);
    put(out, 1, 2);
    put(out, static_cast<std::uint32_t>(bits), 2);
    // Zero here means no compression and, in the colours-used field, a full palette for the depth.
    for (int i = 0; i < 6; ++i) put(out, 0, 4);
    for (int i = 0; i < colours; ++i) {
        auto g = static_cast<std::uint8_t>(16 * i);
        out.insert(out.end(), {g, g, g, 0});
    }
    // Bitmap rows are stored bottom first, while `rows` starts at the top.
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(colourStride, 0);
        for (int x = 0; x < width; ++x) {
            std::size_t bit = static_cast<std::size_t>(x) * bits;
            // The leftmost pixel takes the highest bits. At 4 bits, x = 1 starts at bit 4 and
            // shifts by 0, filling the low half of byte 0.
            row[bit / 8] |= static_cast<std::uint8_t>(rows[y][x] << (8 - bits - bit % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (auto [mx, my] : masked) {
            if (my == y)
                row[mx / 8] |= static_cast<std::uint8_t>(0x80 >> (mx % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Opaque ARGB value of a palette entry. The index must stay below 16, as 16 * 16 no longer fits a
// channel.
std::uint32_t grey(int index) {
    auto g = static_cast<std::uint32_t>(16 * index);
    return 0xFF000000u | g << 16 | g << 8 | g;
}

TEST(IconDecoder, ReadsRowsTopFirstThroughThePaletteAndAppliesTheMask) {
    struct Case {
        int bits;
        std::vector<std::vector<int>> rows;
    };
    const Case cases[] = {
        {4, {{1, 2, 3}, {4, 5, 15}}},
        {1, {{0, 1, 1}, {1, 0, 0}}},
        {8, {{1, 14, 15}, {0, 9, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        DecodeResult r = decodeIcon(makeIcon(3, 2, c.bits, c.rows, {{2, 0}}));
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.image.width, 3);
        ASSERT_EQ(r.image.height, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                const bool masked = x == 2 && y == 0;
                EXPECT_EQ(r.image.transparent(x, y), masked) << x << "," << y;
                if (!masked) {
                    EXPECT_EQ(r.image.pixel(x, y), grey(c.rows[y][x])) << x << "," << y;
                }
            }
        }
    }
}

TEST(IconDecoder, BrokenFilesGiveAClearError) {
    const Bytes good = makeIcon(2, 2, 4, {{1, 2}, {3, 4}});
    // Proves the undamaged file decodes, so a later failure comes from the damage.
    ASSERT_TRUE(decodeIcon(good).ok());
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* error;
    };
    // Offsets 6 to 21 hold the directory entry, and the bitmap header starts at 22. Setting byte
    // 15 to 0x10 turns the size 120 into 4216, in a file of 142 bytes.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "truncated icon"},
        {"cut in the mask", [](Bytes& b) { b.pop_back(); }, "outside the file"},
        {"a cursor", [](Bytes& b) { b[2] = 2; }, "not an icon file"},
        {"no images", [](Bytes& b) { b[4] = 0; }, "not an icon file"},
        {"image past the end", [](Bytes& b) { b[18] = 0xF0; }, "outside the file"},
        {"size past the end", [](Bytes& b) { b[15] = 0x10; }, "outside the file"},
        {"PNG image", [](Bytes& b) { b[22] = 0x89; }, "not a bitmap icon"},
        {"zero width", [](Bytes& b) { b[26] = 0; }, "bad icon size"},
        {"odd height", [](Bytes& b) { b[30] = 3; }, "bad icon size"},
        {"24 bits a pixel", [](Bytes& b) { b[36] = 24; }, "unsupported icon depth"},
        {"compressed", [](Bytes& b) { b[38] = 1; }, "unsupported icon depth"},
        {"rows past the image", [](Bytes& b) { b[26] = 200; }, "truncated icon"},
        // Only two palette entries are declared, but the pixels use indices up to 4.
        {"index beyond the palette", [](Bytes& b) { b[54] = 2; }, "pixel index beyond the palette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good;
        c.damage(b);
        DecodeResult r = decodeIcon(b);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_TRUE(r.image.empty());
    }
}

}  // namespace
}  // namespace velquo::decode
