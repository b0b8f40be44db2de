/*
 * Turns a GifPlan into the bytes of a GIF in memory. giflib does the encoding and hands its output
 * to writeBytes, which appends it to the result vector. The calls follow the order of the format:
 * version, screen, optional comment and loop block, then a control block and pixels for each
 * frame. A failed step throws, and the open handle is closed on the way out.
 */
#include "tools/gif_writer.h"

#include <gif_lib.h>

#include <array>
#include <memory>
#include <stdexcept>

#include "decode/interlace.h"

namespace velquo::tools {
namespace {

// UserData is the vector given to EGifOpen. giflib compares the returned count with the one it
// asked for, so returning the full length reports success.
int writeBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColorMap = std::unique_ptr<ColorMapObject, MapDeleter>;

// giflib returns null unless the size is 2, 4, 8 and so on up to 256, so a palette of 3 colours
// throws here.
ColorMap makeMap(const Palette& palette) {
    ColorMap map(GifMakeMapObject(static_cast<int>(palette.size()), nullptr));
    if (!map)
        throw std::runtime_error("palette size must be a power of two up to 256");
    for (std::size_t i = 0; i < palette.size(); ++i) {
        map->Colors[i] = {palette[i].r, palette[i].g, palette[i].b};
    }
    return map;
}

void check(int status, GifFileType* gif, const char* what) {
    if (status == GIF_ERROR) {
        throw std::runtime_error(std::string(what) + ": " + GifErrorString(gif->Error));
    }
}

}  // namespace

std::vector<std::uint8_t> encodeGif(const GifPlan& plan) {
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeBytes, &error);
    if (!gif)
        throw std::runtime_error(std::string("EGifOpen: ") + GifErrorString(error));
    auto close = [](GifFileType* g) { EGifCloseFile(g, nullptr); };
    // Declared after `out`, so on a throw the handle closes first; closing can still write to the
    // vector.
    std::unique_ptr<GifFileType, decltype(close)> owner(gif, close);

    // The version is written with the screen descriptor, so it has to be set before that call.
    EGifSetGifVersion(gif, true);
    ColorMap global = makeMap(plan.globalPalette);
    check(EGifPutScreenDesc(gif, plan.width, plan.height, 8, 0, global.get()), gif, "screen");
    if (!plan.comment.empty())
        check(EGifPutComment(gif, plan.comment.c_str()), gif, "comment");
    if (plan.loopForever) {
        static const char kApp[] = "NETSCAPE2.0";
        // Sub-block 1 carries the repeat count; 0 repeats without end.
        const std::array<GifByteType, 3> kLoop = {1, 0, 0};
        check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), gif, "loop");
        // 11 is the length of the name without its closing zero.
        check(EGifPutExtensionBlock(gif, 11, kApp), gif, "loop");
        check(EGifPutExtensionBlock(gif, 3, kLoop.data()), gif, "loop");
        check(EGifPutExtensionTrailer(gif), gif, "loop");
    }

    for (const GifFrame& frame : plan.frames) {
        // Keeps the row pointers below inside the vector: a 96 x 72 plan needs exactly 6912
        // indices.
        if (frame.indices.size() != static_cast<std::size_t>(plan.width) * plan.height) {
            throw std::runtime_error("frame does not cover the whole image");
        }
        GraphicsControlBlock gcb{frame.disposal, false, frame.delayCs, plan.transparentIndex};
        std::array<GifByteType, 4> ext{};
        EGifGCBToExtension(&gcb, ext.data());
        check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext.data()), gif, "control block");

        // Without a local palette the null map makes the frame use the global one.
        ColorMap local = frame.localPalette ? makeMap(*frame.localPalette) : nullptr;
        check(EGifPutImageDesc(gif, 0, 0, plan.width, plan.height, plan.interlaced, local.get()),
              gif, "frame");
        // giflib records the interlace flag but writes rows in the order it gets them, so they
        // must arrive in stored order. Eight interlaced rows go 0, 4, 2, 6, 1, 3, 5, 7.
        decode::forEachStoredRow(plan.height, plan.interlaced, [&](int y) {
            auto* row = const_cast<GifPixelType*>(frame.indices.data() +
                                                  static_cast<std::size_t>(y) * plan.width);
            check(EGifPutLine(gif, row, plan.width), gif, "pixels");
            return true;
        });
    }
    // Giving up ownership first prevents a second close. Closing writes the end marker, so `out`
    // is complete only after it succeeds.
    GifFileType* g = owner.release();
    if (EGifCloseFile(g, &error) == GIF_ERROR) {
        throw std::runtime_error(std::string("EGifCloseFile: ") + GifErrorString(error));
    }
    return out;
}

}  // namespace velquo::tools
