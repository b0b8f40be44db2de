// Writes the small GIF files the decoder tests read:
//   velquo_test_gifs REPO_ROOT
// tests/decode/bad_gifs/ holds broken files, each of which must give a clear error;
// tests/decode/odd_gifs/ holds unusual but sound files that must decode. Each starts from a
// tiny picture written by giflib's encoder and, for the broken ones, has bytes patched.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/gif_writer.h"

namespace fs = std::filesystem;
using velquo::tools::encodeGif;
using velquo::tools::GifFrame;
using velquo::tools::GifPlan;
using velquo::tools::Palette;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::size_t kScreenEnd = 13;  // signature, version and the logical screen

const Palette kFour = {{255, 255, 255}, {255, 0, 0}, {0, 160, 0}, {0, 0, 255}};

// A 4 x 4 picture in the four colours, index 0 transparent: a diagonal of 1s on 2s and 3s.
GifPlan tiny() {
    GifPlan plan;
    plan.width = 4;
    plan.height = 4;
    plan.globalPalette = kFour;
    plan.transparentIndex = 0;
    GifFrame frame;
    frame.indices = {1, 2, 2, 0, 3, 1, 2, 0, 3, 3, 1, 0, 3, 3, 3, 1};
    plan.frames.push_back(frame);
    return plan;
}

std::size_t globalPaletteBytes(const Bytes& b) {
    return b[10] & 0x80 ? 3u << ((b[10] & 7) + 1) : 0;
}

// Offset of the first image separator, walking over the extension blocks in front of it.
std::size_t firstFrame(const Bytes& b) {
    std::size_t at = kScreenEnd + globalPaletteBytes(b);
    while (b.at(at) == 0x21) {
        at += 2;
        while (b.at(at) != 0) at += b[at] + 1u;
        ++at;
    }
    if (b.at(at) != 0x2C)
        throw std::runtime_error("no image separator");
    return at;
}

std::size_t controlBlock(const Bytes& b) {
    for (std::size_t at = kScreenEnd + globalPaletteBytes(b); at + 1 < b.size(); ++at) {
        if (b[at] == 0x21 && b[at + 1] == 0xF9)
            return at;
    }
    throw std::runtime_error("no graphic control block");
}

void put16(Bytes& b, std::size_t at, int value) {
    b.at(at) = static_cast<std::uint8_t>(value & 0xFF);
    b.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

void write(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void writeBad(const fs::path& dir) {
    const Bytes good = encodeGif(tiny());
    const std::size_t frame = firstFrame(good);
    const std::size_t pixels = frame + 10;  // LZW minimum code size, then the data blocks

    write(dir / "empty.gif", {});
    write(dir / "not_a_gif.gif", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13});
    write(dir / "truncated_screen.gif", Bytes(good.begin(), good.begin() + 9));
    write(dir / "truncated_palette.gif", Bytes(good.begin(), good.begin() + kScreenEnd + 5));
    write(dir / "truncated_frame_header.gif",
          Bytes(good.begin(), good.begin() + static_cast<long>(frame) + 6));
    write(dir / "truncated_pixels.gif",
          Bytes(good.begin(), good.begin() + static_cast<long>(pixels) + 3));

    Bytes b = good;
    b[10] &= 0x7F;  // no global palette, and the frame has none of its own
    b.erase(b.begin() + kScreenEnd,
            b.begin() + kScreenEnd + static_cast<long>(globalPaletteBytes(good)));
    write(dir / "no_colour_map.gif", b);

    b = good;
    put16(b, frame + 1, 2);  // a 4-wide frame starting at x 2 of a 4-wide image
    write(dir / "frame_outside.gif", b);

    b = good;
    put16(b, frame + 5, 0xFFFF);  // 65535 x 65535 frame on a 4 x 4 image
    put16(b, frame + 7, 0xFFFF);
    write(dir / "frame_huge.gif", b);

    b = good;
    put16(b, frame + 5, 0);
    write(dir / "frame_zero_width.gif", b);

    b = good;
    put16(b, 6, 0);
    write(dir / "zero_width.gif", b);

    b = good;
    put16(b, 8, 0);
    write(dir / "zero_height.gif", b);

    b = good;
    put16(b, 6, 0xFFFF);
    put16(b, 8, 0xFFFF);
    write(dir / "huge_size.gif", b);

    b = good;
    put16(b, 6, 4097);
    write(dir / "just_too_wide.gif", b);

    // The pixel data still uses indices 0..3 but the palette now says two colours; the LZW
    // code size of 2 is the same for both, so only the palette check can catch it.
    b = good;
    b[10] = static_cast<std::uint8_t>((b[10] & ~7) | 0);
    b.erase(b.begin() + kScreenEnd + 6, b.begin() + kScreenEnd + 12);
    write(dir / "pixel_beyond_palette.gif", b);

    GifPlan plan = tiny();
    plan.transparentIndex = 200;
    write(dir / "transparent_beyond_palette.gif", encodeGif(plan));

    b = good;
    b[controlBlock(b) + 2] = 3;  // a control block that is a byte short
    b.erase(b.begin() + static_cast<long>(controlBlock(b)) + 6);
    write(dir / "short_control_block.gif", b);

    b = good;
    b.resize(frame);
    b.push_back(0x3B);  // the trailer, with no frame before it
    write(dir / "no_frame.gif", b);

    b = good;
    b[pixels] = 11;  // LZW minimum code size past the 12-bit limit
    write(dir / "bad_code_size.gif", b);

    b = good;
    // Codes of all ones name table entries that do not exist yet.
    std::fill(b.begin() + static_cast<long>(pixels) + 2, b.end() - 2, 0xFF);
    write(dir / "bad_lzw.gif", b);
}

void writeOdd(const fs::path& dir) {
    const Bytes good = encodeGif(tiny());

    write(dir / "no_trailer.gif", Bytes(good.begin(), good.end() - 1));

    GifPlan plan = tiny();
    plan.frames[0].localPalette =
        Palette{{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    write(dir / "local_palette.gif", encodeGif(plan));

    // Thirteen rows, so that every one of the four interlace passes has rows to carry.
    plan = tiny();
    plan.width = 3;
    plan.height = 13;
    plan.frames[0].indices.clear();
    for (int y = 0; y < plan.height; ++y) {
        for (int x = 0; x < plan.width; ++x)
            plan.frames[0].indices.push_back(static_cast<std::uint8_t>((y + x) % 4));
    }
    write(dir / "progressive.gif", encodeGif(plan));
    plan.interlaced = true;
    write(dir / "interlaced.gif", encodeGif(plan));

    // A second frame, all of index 1, whose control block names index 1 transparent: it must
    // change nothing in what the first frame shows.
    plan = tiny();
    GifPlan second = tiny();
    second.transparentIndex = 1;
    second.frames[0].indices.assign(16, 1);
    Bytes b = encodeGif(plan);
    const Bytes more = encodeGif(second);
    b.pop_back();  // the first file's trailer
    b.insert(b.end(), more.begin() + static_cast<long>(controlBlock(more)), more.end());
    write(dir / "later_frame.gif", b);

    // A 2 x 2 frame in the middle of a 4 x 4 image.
    plan = tiny();
    plan.width = 2;
    plan.height = 2;
    plan.frames[0].indices = {1, 2, 3, 1};
    b = encodeGif(plan);
    put16(b, 6, 4);
    put16(b, 8, 4);
    put16(b, firstFrame(b) + 1, 1);
    put16(b, firstFrame(b) + 3, 1);
    write(dir / "partial_frame.gif", b);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s REPO_ROOT\n", argv[0]);
        return 2;
    }
    try {
        const fs::path folder = fs::path(argv[1]) / "tests" / "decode";
        fs::create_directories(folder / "bad_gifs");
        fs::create_directories(folder / "odd_gifs");
        writeBad(folder / "bad_gifs");
        writeOdd(folder / "odd_gifs");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velquo_test_gifs: %s\n", e.what());
        return 1;
    }
    return 0;
}
