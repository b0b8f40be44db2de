/*
 * Checks the GIF decoder against files on disk and a built-in picture. The fixtures cover
 * palettes, transparency, interlacing, partial frames and a table of broken files with the words
 * each error must contain. The last two tests make their own bad input by cutting the built-in
 * picture at each length and by damaging its bytes one at a time. Pixels are compared as whole
 * ARGB values.
 */
#include "decode/gif_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "assets/embedded.h"

namespace velquo::decode {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Without the environment variable the path is relative, so the tests must then run from the
// directory that holds "tests".
fs::path fixtures() {
    const char* root = std::getenv("VELQUO_TEST_DATA");
    return fs::path(root ? root : "tests") / "decode";
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // ASSERT works only in functions returning void, so a file that cannot be opened is recorded
    // as a failure and the test carries on with no bytes.
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), {}};
}

DecodeResult decodeFixture(const std::string& name) {
    return decodeGif(readFile(fixtures() / "odd_gifs" / name));
}

// The top byte is alpha. A clear pixel keeps its palette colour beneath an alpha of 0, and
// comparing whole pictures checks those colour bits too.
constexpr std::uint32_t kClear = 0x00FFFFFF;  // index 0, white, transparent
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00A000;
constexpr std::uint32_t kBlue = 0xFF0000FF;

// The 4 x 4 picture the fixtures start from: a red diagonal on green and blue, with the
// right-hand column transparent above the diagonal.
const std::vector<std::uint32_t> kTiny = {
    kRed,  kGreen, kGreen, kClear,  //
    kBlue, kRed,   kGreen, kClear,  //
    kBlue, kBlue,  kRed,   kClear,  //
    kBlue, kBlue,  kBlue,  kRed,
};

// Every broken file of the table, and the words its error must contain.
const std::map<std::string, std::string> kBadFiles = {
    {"empty.gif", "ends too soon"},
    {"not_a_gif.gif", "not a GIF"},
    {"truncated_screen.gif", "ends too soon"},
    {"truncated_palette.gif", "ends too soon"},
    {"truncated_frame_header.gif", "ends too soon"},
    {"truncated_pixels.gif", "ends too soon"},
    {"no_colour_map.gif", "no colour map"},
    {"frame_outside.gif", "frame lies outside the image"},
    {"frame_huge.gif", "frame lies outside the image"},
    {"frame_zero_width.gif", "empty frame"},
    {"zero_width.gif", "zero image size"},
    {"zero_height.gif", "zero image size"},
    {"huge_size.gif", "larger than 4096 x 4096"},
    {"just_too_wide.gif", "larger than 4096 x 4096"},
    {"pixel_beyond_palette.gif", "pixel index beyond the palette"},
    {"transparent_beyond_palette.gif", "transparent index beyond the palette"},
    {"short_control_block.gif", "bad graphic control block"},
    {"no_frame.gif", "no frame"},
    {"bad_code_size.gif", "bad frame header"},
    {"bad_lzw.gif", "bad pixel data"},
};

TEST(GifDecoder, EveryBrokenFileGivesItsOwnClearError) {
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(fixtures() / "bad_gifs")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        auto expected = kBadFiles.find(name);
        // This must stop the test, since the entry is dereferenced below.
        ASSERT_NE(expected, kBadFiles.end()) << "a broken file with no expected error";
        DecodeResult r = decodeGif(readFile(entry.path()));
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(expected->second), std::string::npos) << r.error;
        EXPECT_TRUE(r.image.empty());
        EXPECT_TRUE(r.image.argb.empty());
        ++seen;
    }
    // The lookup above catches a file missing from the table; this count catches a table entry
    // whose file is missing.
    EXPECT_EQ(seen, static_cast<int>(kBadFiles.size()));
}

TEST(GifDecoder, ReadsTheFirstFrameThroughItsPaletteWithTheTransparentIndex) {
    for (const char* name : {"no_trailer.gif", "later_frame.gif"}) {
        SCOPED_TRACE(name);
        DecodeResult r = decodeFixture(name);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.image.width, 4);
        EXPECT_EQ(r.image.height, 4);
        EXPECT_EQ(r.image.argb, kTiny);
    }
}

TEST(GifDecoder, PrefersTheFramesOwnPalette) {
    DecodeResult r = decodeFixture("local_palette.gif");
    ASSERT_TRUE(r.ok()) << r.error;
    // These three places hold red, green and blue in kTiny, so a decoder that used the shared
    // palette would return those colours instead.
    EXPECT_EQ(r.image.pixel(0, 0), 0xFFFFFF00u);  // index 1 of the frame's palette: yellow
    EXPECT_EQ(r.image.pixel(1, 0), 0xFF00FFFFu);
    EXPECT_EQ(r.image.pixel(0, 1), 0xFFFF00FFu);
    EXPECT_TRUE(r.image.transparent(3, 0));
}

// GIF stores interlaced rows in four passes. For 13 rows they are 0 and 8, then 4 and 12, then 2,
// 6 and 10, then the odd rows, so each pass has at least two rows to place.
TEST(GifDecoder, PutsInterlacedRowsInTheirPlaces) {
    DecodeResult progressive = decodeFixture("progressive.gif");
    DecodeResult interlaced = decodeFixture("interlaced.gif");
    ASSERT_TRUE(progressive.ok()) << progressive.error;
    ASSERT_TRUE(interlaced.ok()) << interlaced.error;
    const std::uint32_t byIndex[] = {kClear, kRed, kGreen, kBlue};
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The colours run in diagonals: at x 2, y 3 the index is 5 % 4 = 1, red. Neighbouring
            // rows therefore differ. Once the progressive picture matches this pattern, it serves
            // as the reference for the interlaced one.
            ASSERT_EQ(progressive.image.pixel(x, y), byIndex[(x + y) % 4]) << x << "," << y;
        }
    }
    EXPECT_EQ(interlaced.image.argb, progressive.image.argb);
}

TEST(GifDecoder, LeavesWhatAPartialFrameDoesNotCoverTransparent) {
    DecodeResult r = decodeFixture("partial_frame.gif");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.image.width, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The frame covers columns 1 and 2 of rows 1 and 2, so 4 of the 16 pixels are opaque.
            bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            EXPECT_EQ(r.image.transparent(x, y), !inside) << x << "," << y;
        }
    }
    // The frame's own top left pixel lands at 1,1, which shows that its offset is applied to the
    // colours as well.
    EXPECT_EQ(r.image.pixel(1, 1), kRed);
    EXPECT_EQ(r.image.pixel(2, 1), kGreen);
    EXPECT_EQ(r.image.pixel(1, 2), kBlue);
}

// A file cut anywhere fails cleanly until it holds the whole first frame, and from there on
// decodes to exactly the full picture: nothing after the first frame is needed.
TEST(GifDecoder, EveryCutOfABuiltInPictureFailsCleanlyOrDecodesInFull) {
    const auto full = assets::gif(assets::Art::FinSmall);
    const DecodeResult whole = decodeGif(full);
    ASSERT_TRUE(whole.ok()) << whole.error;
    // Zero means that no cut has decoded yet.
    std::size_t firstGood = 0;
    // The complete file is not among the cuts. For a file of 100 bytes, cuts of 0 to 98 bytes must
    // fail and only the cut of 99 may decode.
    for (std::size_t n = 0; n < full.size(); ++n) {
        DecodeResult r = decodeGif(full.first(n));
        if (!r.ok()) {
            ASSERT_EQ(firstGood, 0u) << "a longer cut failed after a shorter one decoded: " << n;
            ASSERT_TRUE(r.image.empty()) << n;
            continue;
        }
        if (firstGood == 0)
            firstGood = n;
        ASSERT_EQ(r.image.argb, whole.image.argb) << n;
    }
    // Only the trailer can be missing.
    EXPECT_EQ(firstGood, full.size() - 1);
}

// Any single damaged byte gives either an error or a picture of the size the file states,
// never a crash or a read past the end (the sanitizer build checks the latter).
TEST(GifDecoder, SurvivesADamagedByteAnywhere) {
    const auto original = assets::gif(assets::Art::FinSmall);
    // The embedded picture is read-only, so the damage is done to a copy.
    Bytes damaged(original.begin(), original.end());
    int failures = 0;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        // The same XOR applied twice restores the byte, as 0x21 becomes 0x84 and then 0x21 again,
        // so just one byte is wrong in each round.
        damaged[i] ^= 0xA5;
        DecodeResult r = decodeGif(damaged);
        damaged[i] ^= 0xA5;
        // Damage may go unnoticed by the format and merely change the picture, so success is
        // allowed as long as the pixel count fits the stated size.
        if (r.ok()) {
            ASSERT_EQ(r.image.argb.size(),
                      static_cast<std::size_t>(r.image.width) * r.image.height);
        } else {
            ASSERT_FALSE(r.error.empty());
            ++failures;
        }
    }
    // At least one error must occur, or the loop would not have shown that the damage reaches the
    // decoder's checks.
    EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace velquo::decode
