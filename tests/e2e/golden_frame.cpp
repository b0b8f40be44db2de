/*
 * Checks a rendered frame against a stored reference image and turns any mismatch into a readable
 * test failure. expectGoldenFrame first brings both images to one 32-bit format, then fills a flag
 * per pixel, row after row. Those flags feed differingBox, which grows a box around the first
 * difference, and diffImage, which paints them over a pale copy of the reference. The box goes on
 * to bestMatch, which picks the control to name in the message.
 */
#include "golden_frame.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <sstream>

namespace velquo::testing {
namespace {

// Differences this close together belong to one box: the strokes of one glyph, the letters
// of one caption.
constexpr int kSameBoxGap = 3;

std::string hex(QRgb c) {
    // Room for exactly seven characters, such as "#FF00FF", and the terminating null; alpha is
    // left out.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", qRed(c), qGreen(c), qBlue(c));
    return text;
}

std::string describe(const QRect& r) {
    std::ostringstream os;
    os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
    return os.str();
}

// The box of the differences reached from `start` through differing pixels at most
// kSameBoxGap apart.
QRect differingBox(const std::vector<bool>& differs, QSize size, QPoint start) {
    std::vector<bool> seen(differs.size());
    const auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * size.width() + x; };
    std::deque<QPoint> open{start};
    // Pixels are marked when queued, not when taken out, so none enters the queue twice.
    seen[at(start.x(), start.y())] = true;
    QRect box(start, start);
    while (!open.empty()) {
        const QPoint p = open.front();
        open.pop_front();
        box |= QRect(p, p);
        // The search square is clamped to the image. From x = 10 it spans 7 to 13, so a difference
        // at 13 joins the box, while one at 14 joins only through another differing pixel between
        // them.
        for (int y = std::max(0, p.y() - kSameBoxGap);
             y <= std::min(size.height() - 1, p.y() + kSameBoxGap); ++y) {
            for (int x = std::max(0, p.x() - kSameBoxGap);
                 x <= std::min(size.width() - 1, p.x() + kSameBoxGap); ++x) {
                if (differs[at(x, y)] && !seen[at(x, y)]) {
                    seen[at(x, y)] = true;
                    open.emplace_back(x, y);
                }
            }
        }
    }
    return box;
}

// The control whose box overlaps `region` most for its size (intersection over union).
const NamedBox* bestMatch(const std::vector<NamedBox>& boxes, const QRect& region) {
    const NamedBox* best = nullptr;
    double bestScore = 0;
    const auto area = [](const QRect& r) { return static_cast<double>(r.width()) * r.height(); };
    for (const NamedBox& b : boxes) {
        const double common = area(b.box & region);
        // Dividing by the union favours a close fit over a large container: for a 5x5 region
        // inside both, a 10x10 control scores 25/100 and a 100x100 one 25/10000.
        const double score = common / (area(b.box) + area(region) - common);
        // Starting from 0 with a strict comparison, a control without overlap is never chosen, and
        // the earlier of two equal scores stays. The result points into `boxes`, or is null.
        if (score > bestScore) {
            best = &b;
            bestScore = score;
        }
    }
    return best;
}

// The reference faded to grey, with every differing pixel in magenta.
QImage diffImage(const QImage& reference, const std::vector<bool>& differs) {
    // Going through greyscale drops the colours; going back to RGB32 lets the rows be written as
    // QRgb, in magenta.
    QImage out =
        reference.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
    {
        // The braces end the painter before the loop below writes to the pixels directly.
        QPainter p(&out);
        // White at 160 of 255 lifts black to about 160, so the magenta stands out even on dark
        // areas.
        p.fillRect(out.rect(), QColor(255, 255, 255, 160));
    }
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (differs[static_cast<std::size_t>(y) * out.width() + x])
                line[x] = qRgb(255, 0, 255);
        }
    }
    return out;
}

}  // namespace

void expectGoldenFrame(const std::string& moment, const QImage& shown,
                       const std::vector<NamedBox>& boxes, const GoldenFolders& folders) {
    const QImage frame = shown.convertToFormat(QImage::Format_RGB32);
    const QString name = QString::fromStdString(moment) + ".png";
    const QString referencePath = QDir(folders.references).filePath(name);
    // Renewing returns before any comparison, so the test then passes whatever the frame shows.
    if (qEnvironmentVariableIntValue("VELQUO_RENEW_GOLDEN") == 1) {
        ASSERT_TRUE(QDir().mkpath(folders.references) && frame.save(referencePath))
            << "could not write " << referencePath.toStdString();
        std::printf("renewed %s\n", qPrintable(referencePath));
        return;
    }
    const QImage reference(referencePath);
    ASSERT_FALSE(reference.isNull())
        << moment << ": no reference frame " << referencePath.toStdString()
        << "; scripts/renew_golden.sh writes it";
    const QImage want = reference.convertToFormat(QImage::Format_RGB32);
    // The loop below reads both images with the same x and y, so unequal sizes must stop here.
    ASSERT_EQ(frame.size(), want.size()) << moment << ": the frame's size";

    const QSize size = frame.size();
    std::vector<bool> differs(static_cast<std::size_t>(size.width()) * size.height());
    int count = 0;
    std::optional<QPoint> first;
    for (int y = 0; y < size.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The mask ignores the top byte, which carries no colour in RGB32.
            if ((a[x] & 0xFFFFFFu) == (b[x] & 0xFFFFFFu))
                continue;
            differs[static_cast<std::size_t>(y) * size.width() + x] = true;
            ++count;
            if (!first)
                first = QPoint(x, y);
        }
    }
    if (count == 0)
        return;

    const QRect box = differingBox(differs, size, *first);
    const NamedBox* control = bestMatch(boxes, box);
    QDir().mkpath(folders.out);
    const QString framePath = QDir(folders.out).filePath(name);
    const QString diffPath =
        QDir(folders.out).filePath(QString::fromStdString(moment) + "-diff.png");
    frame.save(framePath);
    diffImage(want, differs).save(diffPath);
    ADD_FAILURE() << moment << ": " << count << " pixels differ from "
                  << referencePath.toStdString() << "\n  first differing box " << describe(box)
                  << ", best matched by "
                  << (control ? control->name + " " + describe(control->box) : "no control")
                  << "\n  first pixel (" << first->x() << "," << first->y() << "): shows "
                  << hex(frame.pixel(*first)) << ", reference " << hex(want.pixel(*first))
                  << "\n  frame: " << framePath.toStdString()
                  << "\n  diff:  " << diffPath.toStdString();
}

}  // namespace velquo::testing
