/*
 * Reduces pictures to a small palette and to indices into it. choosePalette counts the colours of
 * the figure pixels and splits them into boxes, whose means become the palette; withGround can
 * then set an entry aside for transparency, and mapToPalette turns pixels into indices. Both
 * passes over the pixels use isGround, so ground neither influences the palette nor takes a figure
 * colour.
 */
#include "tools/quantize.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace velquo::tools {
namespace {

// One distinct colour as red, green and blue, with the number of pixels that have it.
struct Weighted {
    std::array<int, 3> c;
    long long count;
};

// A group of colours that ends up as one palette entry. It must not be empty: widestAxis reads
// through the iterators it finds, and mean divides by the pixel count.
struct Box {
    std::vector<Weighted> colours;

    // Returns the channel with the largest range and puts that range in `spread`. On a tie the
    // earlier channel wins, and a single colour gives a spread of 0.
    int widestAxis(int& spread) const {
        int best = 0;
        spread = -1;
        for (int axis = 0; axis < 3; ++axis) {
            auto [lo, hi] =
                std::minmax_element(colours.begin(), colours.end(),
                                    [&](auto& a, auto& b) { return a.c[axis] < b.c[axis]; });
            int s = hi->c[axis] - lo->c[axis];
            if (s > spread)
                spread = s, best = axis;
        }
        return best;
    }

    Rgb mean() const {
        long long sum[3] = {0, 0, 0}, n = 0;
        for (const auto& w : colours) {
            for (int a = 0; a < 3; ++a) sum[a] += w.c[a] * w.count;
            n += w.count;
        }
        // Adding n / 2 rounds to the nearest value: red 10 on three pixels and 20 on one gives (50
        // + 2) / 4 = 13.
        auto avg = [&](int a) { return static_cast<std::uint8_t>((sum[a] + n / 2) / n); };
        return {avg(0), avg(1), avg(2)};
    }
};

}  // namespace

Palette choosePalette(std::span<const QImage> images, int maxColours) {
    std::unordered_map<QRgb, long long> histogram;
    for (const QImage& image : images) {
        QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                // Alpha is dropped from the key, so a half covered edge pixel counts the same as a
                // solid one of its colour.
                if (!isGround(row[x]))
                    ++histogram[row[x] & 0xFFFFFF];
            }
        }
    }
    std::vector<Box> boxes(1);
    for (auto [rgb, count] : histogram) {
        boxes[0].colours.push_back({{qRed(rgb), qGreen(rgb), qBlue(rgb)}, count});
    }
    if (boxes[0].colours.empty())
        return {};

    // Split the box with the widest spread at its weighted median until the maxColours are used.
    while (static_cast<int>(boxes.size()) < maxColours) {
        int bestBox = -1, bestSpread = 0, axis = 0;
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
            int spread = 0;
            int a = boxes[i].widestAxis(spread);
            if (boxes[i].colours.size() > 1 && spread > bestSpread)
                bestBox = i, bestSpread = spread, axis = a;
        }
        // No box has two colours left, so the pictures hold fewer colours than allowed and each
        // one gets an exact entry.
        if (bestBox < 0)
            break;
        auto& cs = boxes[bestBox].colours;
        std::sort(cs.begin(), cs.end(), [&](auto& a, auto& b) { return a.c[axis] < b.c[axis]; });
        long long total = 0, seen = 0;
        for (const auto& w : cs) total += w.count;
        // The cut stays between 1 and size - 1, so neither half is ever empty. Counts 5, 1, 1, 1
        // have a half of 4, which the first colour already passes, so it stands alone; with 1, 1,
        // 1, 5 the bound stops the cut at 3.
        std::size_t cut = 1;
        while (cut < cs.size() - 1 && (seen += cs[cut - 1].count) < total / 2) ++cut;
        Box upper{{cs.begin() + static_cast<std::ptrdiff_t>(cut), cs.end()}};
        // Shrinking must come before push_back, which may move the boxes and leave `cs` dangling.
        cs.resize(cut);
        boxes.push_back(std::move(upper));
    }
    Palette palette;
    for (const Box& b : boxes) palette.push_back(b.mean());
    return palette;
}

// `transparentIndex` must lie in 0..255, and there is room for 255 figure colours. With index 2,
// figure colours 0 and 1 keep their places and colour 2 moves to entry 3. Unused entries stay
// black.
Palette withGround(const Palette& figure, int transparentIndex) {
    Palette palette(256, Rgb{0, 0, 0});
    std::size_t next = 0;
    for (int i = 0; i < 256 && next < figure.size(); ++i) {
        if (i != transparentIndex)
            palette[static_cast<std::size_t>(i)] = figure[next++];
    }
    palette[static_cast<std::size_t>(transparentIndex)] = {255, 255, 255};
    return palette;
}

std::vector<std::uint8_t> mapToPalette(const QImage& image, const Palette& palette,
                                       int transparentIndex) {
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(argb.width()) * argb.height());
    // Remembers the answer for each colour, so the palette is searched once per distinct colour
    // and not once per pixel.
    std::unordered_map<QRgb, std::uint8_t> nearest;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (isGround(row[x])) {
                out.push_back(static_cast<std::uint8_t>(transparentIndex));
                continue;
            }
            QRgb rgb = row[x] & 0xFFFFFF;
            auto [it, fresh] = nearest.try_emplace(rgb, 0);
            if (fresh) {
                long best = -1;
                for (std::size_t i = 0; i < palette.size(); ++i) {
                    // Skipped even when it is the closest match, or a white figure pixel could
                    // turn transparent.
                    if (static_cast<int>(i) == transparentIndex)
                        continue;
                    long dr = palette[i].r - qRed(rgb), dg = palette[i].g - qGreen(rgb),
                         db = palette[i].b - qBlue(rgb);
                    // Weighted towards green, to which the eye is most sensitive.
                    long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                    // -1 means nothing has been compared yet. A difference of 10 costs 400 in
                    // green, 300 in red and 200 in blue, and on a tie the lower index stays.
                    if (best < 0 || d < best)
                        best = d, it->second = static_cast<std::uint8_t>(i);
                }
            }
            out.push_back(it->second);
        }
    }
    return out;
}

}  // namespace velquo::tools
