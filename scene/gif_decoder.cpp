/*
 * Decodes the first frame of an in-memory GIF, through giflib, into an ARGB image the size of the
 * whole GIF screen. decodeGif opens the stream, checks the screen size and walks the records up to
 * the first frame, noting the transparent index on the way. decodeFirstFrame then checks the
 * frame's bounds and palette, has readRows fetch the palette indices and turns them into pixels. A
 * Reader shared by these steps lets an error tell a file cut short from a malformed one.
 */
#include "scene/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velquo::scene {
namespace {

// No picture of the game comes near this; anything larger is a broken or hostile file, and
// refusing it keeps a forged header from asking for gigabytes.
constexpr int kMaxSide = 4096;

// giflib reaches this through UserData, so it must stay alive as long as the open handle. pos
// never passes the end of bytes, because readBytes advances it only by what it copied.
struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
    bool ranOut = false;  // giflib asked for more than the file holds
};

// The input callback for giflib, which takes a count below `wanted` as a failed read. With 3 bytes
// left and 10 wanted, it copies 3, sets ranOut and returns 3.
int readBytes(GifFileType* gif, GifByteType* out, int wanted) {
    auto* r = static_cast<Reader*>(gif->UserData);
    const auto asked = static_cast<std::size_t>(std::max(wanted, 0));
    const std::size_t n = std::min(asked, r->bytes.size() - r->pos);
    if (n < asked)
        r->ranOut = true;
    // An empty span may have a null data pointer, which memcpy must not get even for zero bytes.
    if (n > 0)
        std::memcpy(out, r->bytes.data() + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
}

// Closes the file on every way out of decodeGif; the null argument means that an error on closing
// is not reported.
struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

DecodeResult giflibFailure(const Reader& reader, const char* what, int code) {
    // Tested first because a short read can surface as various giflib errors, none of which names
    // the real cause.
    if (reader.ranOut)
        return DecodeResult::failure(std::string(what) + ": the file ends too soon");
    // giflib returns null for a code it does not know, hence the fallback text below.
    const char* why = GifErrorString(code);
    return DecodeResult::failure(std::string(what) + ": " + (why ? why : "unknown error"));
}

// Reads the frame's rows in file order into their places in a frame-sized index buffer.
bool readRows(GifFileType* gif, int width, int height, std::vector<GifPixelType>& indices) {
    auto row = [&](int y) { return indices.data() + static_cast<std::size_t>(y) * width; };
    if (!gif->Image.Interlace) {
        for (int y = 0; y < height; ++y) {
            if (DGifGetLine(gif, row(y), width) == GIF_ERROR)
                return false;
        }
        return true;
    }
    // Interlaced frames arrive in four passes: every 8th row from 0, every 8th from 4,
    // every 4th from 2, then every 2nd from 1.
    constexpr int start[] = {0, 4, 2, 1};
    constexpr int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        // For a height of 10 the passes visit 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so each
        // row is filled exactly once.
        for (int y = start[pass]; y < height; y += step[pass]) {
            if (DGifGetLine(gif, row(y), width) == GIF_ERROR)
                return false;
        }
    }
    return true;
}

DecodeResult decodeFirstFrame(GifFileType* gif, const Reader& reader, int transparentIndex) {
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return giflibFailure(reader, "bad frame header", gif->Error);
    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0)
        return DecodeResult::failure("empty frame");
    // This check keeps the pixel writes below inside image.argb, which has the size of the screen
    // and not of the frame.
    if (frame.Left < 0 || frame.Top < 0 || frame.Left + frame.Width > gif->SWidth ||
        frame.Top + frame.Height > gif->SHeight) {
        return DecodeResult::failure("frame lies outside the image");
    }
    // A frame's own colour map takes precedence over the one for the whole file.
    const ColorMapObject* palette = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!palette || palette->ColorCount <= 0)
        return DecodeResult::failure("no colour map");
    // NO_TRANSPARENT_COLOR is -1, so it passes this test and later matches no pixel.
    if (transparentIndex >= palette->ColorCount) {
        return DecodeResult::failure("transparent index beyond the palette");
    }

    std::vector<GifPixelType> indices(static_cast<std::size_t>(frame.Width) * frame.Height);
    if (!readRows(gif, frame.Width, frame.Height, indices)) {
        return giflibFailure(reader, "bad pixel data", gif->Error);
    }

    Image image;
    image.width = gif->SWidth;
    image.height = gif->SHeight;
    // What the first frame does not cover shows nothing, as if no picture were there.
    image.argb.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    // Copies each frame row to its place on the screen. A frame at Left 3, Top 1 on a screen 10
    // wide starts at element 1 * 10 + 3 = 13.
    for (int y = 0; y < frame.Height; ++y) {
        const GifPixelType* src = indices.data() + static_cast<std::size_t>(y) * frame.Width;
        std::uint32_t* dst =
            image.argb.data() + static_cast<std::size_t>(frame.Top + y) * image.width + frame.Left;
        for (int x = 0; x < frame.Width; ++x) {
            int index = src[x];
            // A pixel byte may exceed a palette of fewer than 256 colours, so it is checked before
            // it indexes Colors.
            if (index >= palette->ColorCount) {
                return DecodeResult::failure("pixel index beyond the palette");
            }
            const GifColorType& c = palette->Colors[index];
            // A transparent pixel loses only its alpha: red 0x12, green 0x34, blue 0x56 gives
            // 0x00123456 instead of 0xFF123456.
            std::uint32_t alpha = index == transparentIndex ? 0u : 0xFF000000u;
            dst[x] = alpha | std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
        }
    }
    return {std::move(image), {}};
}

}  // namespace

DecodeResult decodeGif(std::span<const std::uint8_t> bytes) {
    Reader reader{bytes};
    int error = 0;
    GifHandle gif(DGifOpen(&reader, readBytes, &error));
    if (!gif)
        return giflibFailure(reader, "not a GIF", error);
    if (gif->SWidth <= 0 || gif->SHeight <= 0)
        return DecodeResult::failure("zero image size");
    // Done before any pixel buffer is allocated; at the limit, the ARGB pixels take 64 MiB.
    if (gif->SWidth > kMaxSide || gif->SHeight > kMaxSide) {
        return DecodeResult::failure("image larger than 4096 x 4096");
    }

    // Only the graphic control block in front of the first frame counts; a later one
    // belongs to a frame the game never shows.
    int transparentIndex = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            return giflibFailure(reader, "bad record", gif->Error);
        }
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE:
                return decodeFirstFrame(gif.get(), reader, transparentIndex);
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
                    return giflibFailure(reader, "bad extension", gif->Error);
                }
                // A giflib extension block starts with its length byte, so block[0] is the size
                // and the data begins at block + 1.
                if (code == GRAPHICS_EXT_FUNC_CODE && block) {
                    GraphicsControlBlock gcb{};
                    if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_ERROR) {
                        return DecodeResult::failure("bad graphic control block");
                    }
                    transparentIndex = gcb.TransparentColor;
                }
                // The remaining sub-blocks must be read until giflib gives null; otherwise the
                // next record type would be read from the middle of this extension.
                while (block) {
                    if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                        return giflibFailure(reader, "bad extension", gif->Error);
                    }
                }
                break;
            }
            case TERMINATE_RECORD_TYPE:
                return DecodeResult::failure("no frame");
            default:
                return DecodeResult::failure("unknown record");
        }
    }
}

}  // namespace velquo::scene
