/*
 * Turns a GIF held in memory into one image the size of the file's whole screen area, with giflib
 * doing the parsing and unpacking. decodeGif opens the bytes through a Reader, checks the screen
 * size and walks the records in file order, keeping the latest transparent index, until the first
 * image record goes to decodeFirstFrame. That function maps palette indices to pixels row by row.
 * giflib and the error messages share the Reader, so a failure after a short read is reported as a
 * file that ends too soon.
 */
#include "decode/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decode/interlace.h"

namespace velquo::decode {
namespace {

// No picture of the game comes near this; anything larger is a broken or hostile file, and
// refusing it keeps a forged header from asking for gigabytes.
constexpr int kMaxSide = 4096;

struct Reader {
    std::span<const std::uint8_t> bytes;
    // Never passes bytes.size(), since readBytes advances it only by what it copied; the
    // subtraction there relies on this.
    std::size_t pos = 0;
    bool ranOut = false;  // giflib asked for more than the file holds
};

// The input callback giflib calls for more bytes. With 10 bytes left and 16 wanted it copies 10,
// sets ranOut and returns 10; giflib takes the short count as a read error. A negative request
// counts as zero.
int readBytes(GifFileType* gif, GifByteType* out, int wanted) {
    auto* r = static_cast<Reader*>(gif->UserData);
    const auto asked = static_cast<std::size_t>(std::max(wanted, 0));
    const std::size_t n = std::min(asked, r->bytes.size() - r->pos);
    if (n < asked)
        r->ranOut = true;
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0)
        std::memcpy(out, r->bytes.data() + r->pos, n);
    r->pos += n;
    return static_cast<int>(n);
}

// Lets every return path of decodeGif close the file; the null argument drops any error from
// closing.
struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// A short read takes precedence over giflib's own code, because it is the cause and the code only
// a consequence. GifErrorString gives null for a code it does not know.
DecodeResult giflibFailure(const Reader& reader, const char* what, int code) {
    if (reader.ranOut)
        return DecodeResult::failure(std::string(what) + ": the file ends too soon");
    const char* why = GifErrorString(code);
    return DecodeResult::failure(std::string(what) + ": " + (why ? why : "unknown error"));
}

// Call this only right after giflib has announced an image record, as it reads on from there. The
// caller keeps ownership of gif.
DecodeResult decodeFirstFrame(GifFileType* gif, const Reader& reader, int transparentIndex) {
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return giflibFailure(reader, "bad frame header", gif->Error);
    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0)
        return DecodeResult::failure("empty frame");
    // The row writes below rely on this check. On a screen 100 wide, a frame at Left 90 with Width
    // 20 would end at 110 and is refused.
    if (frame.Left < 0 || frame.Top < 0 || frame.Left + frame.Width > gif->SWidth ||
        frame.Top + frame.Height > gif->SHeight) {
        return DecodeResult::failure("frame lies outside the image");
    }
    const ColorMapObject* palette = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!palette || palette->ColorCount <= 0)
        return DecodeResult::failure("no colour map");
    // NO_TRANSPARENT_COLOR is -1, so it passes here and matches no entry in the loop below.
    if (transparentIndex >= palette->ColorCount) {
        return DecodeResult::failure("transparent index beyond the palette");
    }

    // Each palette entry as the pixel it becomes, so that a row maps with one look-up a pixel.
    const int colours = palette->ColorCount;
    std::array<std::uint32_t, 256> pixelOf{};
    for (int i = 0; i < colours && i < 256; ++i) {
        const GifColorType& c = palette->Colors[i];
        // The transparent entry keeps its colour bits and loses only its alpha: pure red becomes
        // 0x00FF0000 instead of 0xFFFF0000.
        const std::uint32_t alpha = i == transparentIndex ? 0u : 0xFF000000u;
        pixelOf[static_cast<std::size_t>(i)] =
            alpha | std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
    }

    Image image;
    image.width = gif->SWidth;
    image.height = gif->SHeight;
    // What the first frame does not cover shows nothing, as if no picture were there.
    image.argb.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    std::vector<GifPixelType> indices(static_cast<std::size_t>(frame.Width));
    const char* problem = nullptr;
    // giflib hands rows out in stored order, so y says where each one belongs. The callback stops
    // for two reasons, and only a bad index sets problem.
    const bool read = forEachStoredRow(frame.Height, frame.Interlace, [&](int y) {
        if (DGifGetLine(gif, indices.data(), frame.Width) == GIF_ERROR)
            return false;
        // On a screen 100 wide, row 2 of a frame at Left 10, Top 5 starts at 7 * 100 + 10 = 710.
        std::uint32_t* out =
            image.argb.data() + static_cast<std::size_t>(frame.Top + y) * image.width + frame.Left;
        for (int x = 0; x < frame.Width; ++x) {
            const GifPixelType index = indices[static_cast<std::size_t>(x)];
            if (index >= colours) {
                problem = "pixel index beyond the palette";
                return false;
            }
            out[x] = pixelOf[index];
        }
        return true;
    });
    // Tested before read, which is false in this case too, while gif->Error would not explain it.
    if (problem)
        return DecodeResult::failure(problem);
    if (!read)
        return giflibFailure(reader, "bad pixel data", gif->Error);
    return {std::move(image), {}};
}

}  // namespace

DecodeResult decodeGif(std::span<const std::uint8_t> bytes) {
    // Declared before gif so that it outlives it: giflib holds a pointer to it until the file is
    // closed.
    Reader reader{bytes};
    int error = 0;
    GifHandle gif(DGifOpen(&reader, readBytes, &error));
    if (!gif)
        return giflibFailure(reader, "not a GIF", error);
    if (gif->SWidth <= 0 || gif->SHeight <= 0)
        return DecodeResult::failure("zero image size");
    // Caps the pixel buffer at 4096 * 4096 * 4 bytes, 64 MiB, before anything of that size is
    // allocated.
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
                // block[0] holds the length of the data that starts at block + 1. An extension
                // without data gives a null block.
                if (code == GRAPHICS_EXT_FUNC_CODE && block) {
                    GraphicsControlBlock gcb{};
                    if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_ERROR) {
                        return DecodeResult::failure("bad graphic control block");
                    }
                    transparentIndex = gcb.TransparentColor;
                }
                // The remaining sub-blocks must be read up to the terminator, where block turns
                // null; otherwise the next record type would be read from the middle of this
                // extension.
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

}  // namespace velquo::decode
