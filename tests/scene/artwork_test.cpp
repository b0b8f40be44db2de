/*
 * Checks the embedded pictures and the window icon at three levels: their stored bytes, the pixels
 * the game's decoders make of them, and the pictures a built form hands to its image controls.
 * slurp reads a whole GIF through giflib and frameColours turns one of its frames into ARGB, which
 * gives a second reading to hold decodeGif against. The tables kPictures and kImages carry the
 * expected sizes, frame counts and art.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assets/embedded.h"
#include "decode/gif_decoder.h"
#include "decode/icon_decoder.h"
#include "scene/art_decoding.h"

namespace velquo::scene {
namespace {

using assets::Art;

// What a stored picture must be: its size in pixels, its frame count and the palette index that
// each of its frames names as transparent.
struct Expected {
    Art art;
    int width;
    int height;
    int frames;
    int transparentIndex;
};

const Expected kPictures[] = {
    {Art::FaceNoWay, 160, 145, 1, 255}, {Art::FaceTry, 105, 138, 1, 255},
    {Art::FaceGotIt, 105, 110, 12, 0},  {Art::FinSmall, 96, 72, 1, 255},
    {Art::FinLarge, 470, 640, 1, 255},
};

// The whole file as giflib's slurping reader sees it: an independent look at every frame
// and block, which the game's own decoder never takes.
struct Slurped {
    // unique_ptr calls this only for a non-null handle. DGifCloseFile also frees the saved frames,
    // so no reference to one may outlive the Slurped.
    struct Closer {
        void operator()(GifFileType* g) const { DGifCloseFile(g, nullptr); }
    };
    std::unique_ptr<GifFileType, Closer> gif;
};

Slurped slurp(std::span<const std::uint8_t> bytes) {
    struct Reader {
        std::span<const std::uint8_t> bytes;
        std::size_t pos = 0;
    };
    // The lambda captures nothing, so it converts to the plain function pointer DGifOpen wants;
    // its state travels in UserData instead.
    static auto read = [](GifFileType* g, GifByteType* out, int n) {
        auto* r = static_cast<Reader*>(g->UserData);
        // Clamped to what is left, so a read past the end returns a short count, which giflib
        // takes as a failed read, instead of running off the bytes.
        std::size_t k = std::min(static_cast<std::size_t>(n), r->bytes.size() - r->pos);
        std::memcpy(out, r->bytes.data() + r->pos, k);
        r->pos += k;
        return static_cast<int>(k);
    };
    Reader reader{bytes};
    int error = 0;
    Slurped s;
    s.gif.reset(DGifOpen(&reader, read, &error));
    EXPECT_TRUE(s.gif) << GifErrorString(error);
    // EXPECT does not stop the test, so a file that fails to open comes back as a null gif, which
    // callers must check before use.
    if (!s.gif)
        return s;
    EXPECT_EQ(DGifSlurp(s.gif.get()), GIF_OK) << GifErrorString(s.gif->Error);
    // reader dies with this function, so the handle must not keep pointing at it; nothing is read
    // after the slurp.
    s.gif->UserData = nullptr;
    return s;
}

// The frame as giflib's slurping reader decodes it, through its own palette or the global one.
std::vector<std::uint32_t> frameColours(const GifFileType* gif, int frame, int transparent) {
    const SavedImage& image = gif->SavedImages[frame];
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    std::vector<std::uint32_t> out;
    // Walks the whole screen through the frame's raster, so the frame must be as large as the
    // screen, which the storage test checks for every frame.
    for (int i = 0; i < gif->SWidth * gif->SHeight; ++i) {
        int index = image.RasterBits[i];
        const GifColorType& c = map->Colors[index];
        // A transparent pixel keeps its colour and loses only its alpha: white becomes 0x00FFFFFF
        // when transparent and 0xFFFFFFFF when not.
        std::uint32_t alpha = index == transparent ? 0u : 0xFF000000u;
        out.push_back(alpha | std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue);
    }
    return out;
}

bool hasBlock(const SavedImage& image, int function) {
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        if (image.ExtensionBlocks[i].Function == function)
            return true;
    }
    return false;
}

TEST(Artwork, EveryPictureIsStoredAsTheGameExpects) {
    for (const Expected& e : kPictures) {
        SCOPED_TRACE(assets::artName(e.art));
        const auto bytes = assets::gif(e.art);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
        Slurped s = slurp(bytes);
        ASSERT_TRUE(s.gif);
        const GifFileType* gif = s.gif.get();
        EXPECT_EQ(gif->SWidth, e.width);
        EXPECT_EQ(gif->SHeight, e.height);
        ASSERT_NE(gif->SColorMap, nullptr);
        EXPECT_EQ(gif->SColorMap->ColorCount, 256);
        ASSERT_EQ(gif->ImageCount, e.frames);
        // A comment block in one frame is enough, so the flag gathers over all of them.
        bool comment = false;
        for (int f = 0; f < gif->ImageCount; ++f) {
            SCOPED_TRACE(f);
            const SavedImage& frame = gif->SavedImages[f];
            EXPECT_FALSE(frame.ImageDesc.Interlace);
            EXPECT_EQ(frame.ImageDesc.Left, 0);
            EXPECT_EQ(frame.ImageDesc.Top, 0);
            EXPECT_EQ(frame.ImageDesc.Width, e.width);
            EXPECT_EQ(frame.ImageDesc.Height, e.height);
            GraphicsControlBlock gcb{};
            ASSERT_EQ(DGifSavedExtensionToGCB(s.gif.get(), f, &gcb), GIF_OK);
            EXPECT_EQ(gcb.TransparentColor, e.transparentIndex);
            comment = comment || hasBlock(frame, COMMENT_EXT_FUNC_CODE);
        }
        EXPECT_TRUE(comment);
    }
}

TEST(Artwork, FaceGotItIsATwelveBeatLoopOfWhichTheGameShowsTheFirst) {
    const auto bytes = assets::gif(Art::FaceGotIt);
    Slurped s = slurp(bytes);
    ASSERT_TRUE(s.gif);
    ASSERT_EQ(s.gif->ImageCount, 12);
    int ownPalettes = 0;
    for (int f = 0; f < 12; ++f) {
        SCOPED_TRACE(f);
        GraphicsControlBlock gcb{};
        ASSERT_EQ(DGifSavedExtensionToGCB(s.gif.get(), f, &gcb), GIF_OK);
        EXPECT_EQ(gcb.DelayTime, 20);
        EXPECT_EQ(gcb.DisposalMode, f % 2 == 0 ? DISPOSE_DO_NOT : DISPOSE_BACKGROUND);
        if (s.gif->SavedImages[f].ImageDesc.ColorMap)
            ++ownPalettes;
    }
    EXPECT_GE(ownPalettes, 1);

    // The looping block: NETSCAPE2.0, sub-block 1 with a repeat count of 0 (for ever).
    const SavedImage& first = s.gif->SavedImages[0];
    bool loops = false;
    // giflib keeps each sub-block as a block of its own, so the name and its data are neighbours;
    // the i + 1 bound keeps the pair in range. The last two data bytes are the repeat count, low
    // byte first.
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& app = first.ExtensionBlocks[i];
        const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
        loops = loops || (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
                          std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 &&
                          data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0);
    }
    EXPECT_TRUE(loops);

    decode::DecodeResult shown = decode::decodeGif(bytes);
    ASSERT_TRUE(shown.ok()) << shown.error;
    const auto firstFrame = frameColours(s.gif.get(), 0, 0);
    EXPECT_EQ(shown.image.argb, firstFrame);
    // If a later frame matched the first, the comparison above could not tell which frame the
    // decoder had picked.
    for (int f = 1; f < 12; ++f) EXPECT_NE(frameColours(s.gif.get(), f, 0), firstFrame) << f;
}

TEST(Artwork, EveryPictureDecodesWithAClearWhiteGroundAndAnOpaqueFigure) {
    for (const Expected& e : kPictures) {
        SCOPED_TRACE(assets::artName(e.art));
        decode::DecodeResult r = decode::decodeGif(assets::gif(e.art));
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.image.width, e.width);
        ASSERT_EQ(r.image.height, e.height);
        Slurped s = slurp(assets::gif(e.art));
        ASSERT_TRUE(s.gif);
        EXPECT_EQ(r.image.argb, frameColours(s.gif.get(), 0, e.transparentIndex));

        // The top corners are ground, and the ground is white; the middle is the figure.
        for (auto [x, y] : {std::pair{0, 0}, {e.width - 1, 0}}) {
            EXPECT_TRUE(r.image.transparent(x, y)) << x << "," << y;
            EXPECT_EQ(r.image.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
        }
        EXPECT_FALSE(r.image.transparent(e.width / 2, e.height / 2));
        std::size_t clear = 0;
        // Adds 1 for each pixel with alpha 0; the bounds on the share catch a picture decoded as
        // nearly all clear or nearly all opaque.
        for (std::uint32_t p : r.image.argb) clear += (p >> 24) == 0;
        const double share = static_cast<double>(clear) / static_cast<double>(r.image.argb.size());
        EXPECT_GT(share, 0.15);
        EXPECT_LT(share, 0.85);
        // No opaque pixel is pure white, so no figure shows a hole where the ground would be.
        for (std::uint32_t p : r.image.argb) {
            if (p >> 24) {
                ASSERT_NE(p & 0xFFFFFF, 0xFFFFFFu);
            }
        }
    }
}

TEST(Artwork, TheWindowIconIsA766ByteSixteenColourIcon) {
    const auto ico = assets::windowIcon();
    // 766 is 6 bytes of file header, 16 for one directory entry, 40 of bitmap header, 64 for 16
    // palette entries of 4 bytes, 512 for 32 x 32 pixels at half a byte each and 128 for the
    // one-bit mask. The first two make 22, where the bitmap header starts.
    ASSERT_EQ(ico.size(), 766u);
    // Low byte first: 0x28 followed by 0x00 reads as 40.
    auto le16 = [&](std::size_t at) { return ico[at] | ico[at + 1] << 8; };
    EXPECT_EQ(le16(4), 1);  // one image
    EXPECT_EQ(ico[6], 32);  // 32 x 32
    EXPECT_EQ(ico[7], 32);
    EXPECT_EQ(ico[8], 16);        // 16 colours
    EXPECT_EQ(le16(12), 4);       // 4 bits a pixel
    EXPECT_EQ(le16(22), 40);      // a 40-byte bitmap header
    EXPECT_EQ(le16(22 + 14), 4);  // and 4 bits a pixel there too
    decode::DecodeResult r = decode::decodeIcon(ico);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.image.width, 32);
    EXPECT_EQ(r.image.height, 32);
    EXPECT_TRUE(r.image.transparent(0, 0));
    EXPECT_TRUE(r.image.transparent(31, 31));
    EXPECT_FALSE(r.image.transparent(16, 18));
}

// Which picture each image control carries at load.
const std::pair<const char*, Art> kImages[] = {
    {"Fin(4)", Art::FaceTry},   {"Fin(3)", Art::FaceNoWay}, {"Fin(2)", Art::FinSmall},
    {"Fin(1)", Art::FaceGotIt}, {"Fin(0)", Art::FinLarge},  {"Kya(6)", Art::FaceGotIt},
    {"Kya(5)", Art::FaceTry},   {"Kya(4)", Art::FaceGotIt}, {"Kya(3)", Art::FaceNoWay},
    {"Kya(2)", Art::FaceGotIt}, {"Kya(1)", Art::FaceTry},   {"Kya(0)", Art::FaceNoWay},
    {"Hero", Art::FaceGotIt},
};

TEST(Artwork, EveryLoadGivesEachImageANewPictureOfItsOwnArt) {
    std::set<std::int32_t> handles;
    // Both forms stay alive, so no handle can be handed out again.
    auto first = buildForm();
    auto second = buildForm();
    int images = 0;
    for (Form* form : {first.get(), second.get()}) {
        for (const Control& c : form->controls()) {
            if (c.kind != Kind::Image)
                continue;
            ++images;
            SCOPED_TRACE(c.displayName());
            const auto* expected =
                std::find_if(std::begin(kImages), std::end(kImages),
                             [&](auto& i) { return c.displayName() == i.first; });
            ASSERT_NE(expected, std::end(kImages));
            ASSERT_TRUE(c.picture);
            // insert reports false for a handle already seen, so a picture shared between two
            // controls, or between the two forms, fails here.
            EXPECT_TRUE(handles.insert(c.picture->handle()).second);
            EXPECT_EQ(c.picture->image().argb,
                      decode::decodeGif(assets::gif(expected->second)).image.argb);
        }
    }
    // 13 image controls, one for each row of kImages, in each of two forms.
    EXPECT_EQ(images, 26);

    // Hero and Kya(2) carry the same stored bytes and show the same pixels, yet are two pictures.
    const Picture& hero = *(*first)("Hero").picture;
    const Picture& face = *(*first)("Kya", 2).picture;
    EXPECT_NE(hero.handle(), face.handle());
    EXPECT_EQ(hero.image().argb, face.image().argb);
    // Two empty pictures would also compare equal, so this gives the match above its meaning.
    EXPECT_FALSE(hero.image().argb.empty());
}

}  // namespace
}  // namespace velquo::scene
