#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "scene/colour.h"
#include "shell/pixels.h"
#include "shell/scene_layer.h"
#include "shell/scene_painter.h"
#include "shell_play.h"
#include "view/scene_snapshot.h"

namespace velquo::testing {
namespace {

// The moments of a game at which a frame is probed.
enum class Moment { Load, Lap, Catch };

enum class Expect {
    Colour,    // every pixel of the area has the colour
    Contains,  // some pixel of the area is near the colour (text is antialiased)
    Lacks,     // no pixel of the area is near the colour
};

struct Probe {
    const char* what;
    Moment moment;
    QRect area;  // logical pixels of the client area
    Expect expect;
    QRgb colour;
};

constexpr QRgb kBackground = qRgb(255, 255, 192);  // the form's 0xC0FFFF
constexpr QRgb kOrange = qRgb(255, 128, 0);
constexpr QRgb kYellow = qRgb(255, 255, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kCyan = qRgb(0, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);  // window and button text of the classic palette
// Stands for the classic style's button face, read from the palette once the app exists.
constexpr QRgb kButtonFace = qRgba(0, 0, 0, 0);

QRect at(int x, int y) {
    return {x, y, 1, 1};
}

const Probe kProbes[] = {
    {"background beside the meter", Moment::Load, at(5, 560), Expect::Colour, kBackground},
    {"the disc of Erath", Moment::Load, at(480, 250), Expect::Colour, kOrange},
    {"Erath's box outside the disc", Moment::Load, QRect(681, 526, 2, 4), Expect::Colour,
     kBackground},
    {"Erath's lower left corner", Moment::Load, QRect(163, 527, 3, 3), Expect::Colour, kBackground},
    // Waku(23) is 380..404 wide; its 3-pixel frame takes 379..381, over Waku(24) at 356..380.
    {"Waku(24) beside Waku(23)'s frame", Moment::Load, at(378, 395), Expect::Colour, kOrange},
    {"Waku(23)'s frame, 1 px outside", Moment::Load, QRect(379, 395, 3, 1), Expect::Colour,
     kYellow},
    {"Waku(23)'s frame, bottom", Moment::Load, QRect(390, 407, 1, 3), Expect::Colour, kYellow},
    {"Waku(23) inside its frame", Moment::Load, at(382, 395), Expect::Colour, kOrange},
    // Waku(39)'s top border, clear of Waku(38) and Waku(0), which lie above CO21.
    {"CO21 hides Waku(39)'s border", Moment::Load, QRect(400, 62, 50, 1), Expect::Colour, kOrange},
    {"Waku(39)'s border in the lap", Moment::Lap, QRect(400, 62, 50, 1), Expect::Colour, kBlack},
    {"Hero's transparent ground", Moment::Load, QRect(294, 272, 3, 3), Expect::Colour, kOrange},
    {"Hero's face", Moment::Load, QRect(320, 300, 20, 20), Expect::Lacks, kOrange},
    {"Stop's face shows its BackColor", Moment::Load, at(48, 414), Expect::Colour, kCyan},
    // Stop holds the focus at load: a solid ring 2 pixels wide, 3 pixels inside its face, in
    // black, which stands out from the cyan face 16 to 1.
    {"Stop's focus mark", Moment::Load, QRect(43, 420, 2, 8), Expect::Colour, kBlack},
    {"inside Stop's focus mark", Moment::Load, QRect(45, 420, 1, 8), Expect::Colour, kCyan},
    {"St's standard face", Moment::Catch, at(581, 33), Expect::Colour, kButtonFace},
    // The speed words sit on lines 2, 4 and 7 of 16 pixels, under runs of U+3000; the meter
    // covers x >= 76, so only the left part of each box is probed.
    {"Soku(2) line 1 is blank", Moment::Load, QRect(33, 111, 43, 16), Expect::Lacks, kBlack},
    {"Soku(2) 低速 on line 2", Moment::Load, QRect(65, 127, 11, 16), Expect::Contains, kBlack},
    {"Soku(1) lines 1-3 are blank", Moment::Load, QRect(33, 151, 43, 48), Expect::Lacks, kBlack},
    {"Soku(1) 中速 on line 4", Moment::Load, QRect(33, 199, 32, 16), Expect::Contains, kBlack},
    {"Soku(0) lines 1-6 are blank", Moment::Load, QRect(33, 231, 43, 96), Expect::Lacks, kBlack},
    {"Soku(0) 高速 on line 7", Moment::Load, QRect(33, 327, 32, 16), Expect::Contains, kBlack},
    {"the blue Earth", Moment::Catch, at(480, 250), Expect::Colour, kBlue},
    {"a blue track segment", Moment::Catch, at(230, 300), Expect::Colour, kBlue},
    {"Erath's box outside the blue disc", Moment::Catch, QRect(681, 526, 2, 4), Expect::Colour,
     kBackground},
    {"Waku(23)'s frame stays yellow", Moment::Catch, QRect(379, 395, 3, 1), Expect::Colour,
     kYellow},
};

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 64 && std::abs(qGreen(a) - qGreen(b)) < 64 &&
           std::abs(qBlue(a) - qBlue(b)) < 64;
}

std::string describe(QRgb c) {
    return "rgb(" + std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," +
           std::to_string(qBlue(c)) + ")";
}

class PaintedFrames : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ShellPlay p;
        frames[Moment::Load] = p.frame();
        const std::int64_t lapStart = p.playToLap();
        p.advance(200);
        frames[Moment::Lap] = p.frame();
        p.catchTheCo2(lapStart);
        // The drop ends with St and En shown; the first ending picture is still 1.5 s away.
        p.advanceUntil("St to show", [&] { return p("St").visible; });
        frames[Moment::Catch] = p.frame();
    }
    static inline std::map<Moment, QImage> frames;
};

TEST_F(PaintedFrames, FrameIsTheDesignClientSize) {
    for (const auto& [moment, frame] : frames) EXPECT_EQ(frame.size(), QSize(784, 568));
}

TEST_F(PaintedFrames, ProbesShowTheScene) {
    for (const Probe& probe : kProbes) {
        SCOPED_TRACE(probe.what);
        const QImage& frame = frames.at(probe.moment);
        const QRgb want = probe.colour == kButtonFace
                              ? QApplication::palette().color(QPalette::Button).rgb()
                              : probe.colour;
        int matching = 0;
        QRgb mismatch = 0;
        for (int y = probe.area.top(); y <= probe.area.bottom(); ++y) {
            for (int x = probe.area.left(); x <= probe.area.right(); ++x) {
                const QRgb c = frame.pixel(x, y) | 0xFF000000u;
                const bool ok = probe.expect == Expect::Colour ? c == want : near(c, want);
                matching += ok;
                if (!ok)
                    mismatch = c;
            }
        }
        const int all = probe.area.width() * probe.area.height();
        switch (probe.expect) {
            case Expect::Colour:
                EXPECT_EQ(matching, all)
                    << "expected " << describe(want) << ", saw " << describe(mismatch);
                break;
            case Expect::Contains:
                EXPECT_GT(matching, 0) << "no pixel near " << describe(want);
                break;
            case Expect::Lacks:
                EXPECT_EQ(matching, 0) << matching << " pixels near " << describe(want);
                break;
        }
    }
}

// Whether two frames of one size show the same picture: pixel for pixel at scale 1. On a
// denser screen a button's caption is drawn once into the button's own face, from another
// origin than a caption drawn in place; its outline's edge, placed in 64ths of a pixel, may
// then blend an antialiased pixel a few levels apart (a 64th of cover is 4 levels).
bool samePicture(const QImage& shown, const QImage& fresh) {
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = fresh.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    if (shown.devicePixelRatio() == 1)
        return false;
    const auto near = [](QRgb u, QRgb v) {
        return std::abs(qRed(u) - qRed(v)) <= 4 && std::abs(qGreen(u) - qGreen(v)) <= 4 &&
               std::abs(qBlue(u) - qBlue(v)) <= 4;
    };
    for (int y = 0; y < a.height(); ++y) {
        const auto* u = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* v = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        if (!std::equal(u, u + a.width(), v, near))
            return false;
    }
    return true;
}

// Every repaint after an event covers what the event changed, so what the window holds
// always equals a fresh paint of the whole scene: nothing that moves leaves a trace. Run at
// scales 1, 2 and 3 (QT_SCALE_FACTOR, one process each).
TEST(Repainting, WindowAlwaysShowsTheWholeCurrentScene) {
    ShellPlay p;
    int compared = 0;
    int differing = 0;
    p.afterTick = [&] {
        ++compared;
        if (!samePicture(p.screen(), p.frame()))
            ++differing;
    };
    const std::int64_t lapStart = p.playToLap();
    p.catchTheCo2(lapStart);
    p.advanceUntil("Last to scroll up past 4000 twips", [&] { return p("Last").top < 4000; });
    EXPECT_GT(compared, 150);
    EXPECT_EQ(differing, 0);
}

TEST(Repainting, OneHeroStepRepaintsOnlyItsOldAndNewBox) {
    ShellPlay p;
    const std::int64_t lapStart = p.playToLap();
    p.runUntil(lapStart + 850);
    QTest::mouseClick(p.button("Go"), Qt::LeftButton);
    // Wait for a moment when Hero's step is the only tick due.
    std::optional<std::int64_t> due;
    waitFor(
        "a moment when only Hero's step is due", [&] { return p.clock.nowMs(); },
        [&] { p.runUntil(due ? *due / 1000 : p.clock.nowMs() + 10); },
        [&] {
            due = p.runtime.nextDueUs();
            return due && p.runtime.dueUs(p("Timer5")) == due &&
                   p.runtime.dueUs(p("Timer2")) != due;
        });
    const QRect was = shell::pixelBox(p("Hero"));
    const view::SceneSnapshot before(p.form());
    p.clock.setUs(*due);
    ASSERT_TRUE(p.pump.deliverDueTicks());
    const QRect is = shell::pixelBox(p("Hero"));
    ASSERT_NE(was, is);
    EXPECT_EQ(shell::changedRegion(before, view::SceneSnapshot(p.form())),
              QRegion(was) + QRegion(is));
}

TEST(ScenePainter, PaintsCrispAtTwiceTheDensity) {
    auto form = shell::windowForms()();
    QImage image(784 * 2, 568 * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    shell::ScenePainter painter(QApplication::palette());
    QPainter p(&image);
    painter.paint(p, *form, QRect(0, 0, 784, 568));
    p.end();
    // Waku(23)'s frame starts at logical x 379: device pixels 758 and 759, not a blend.
    EXPECT_EQ(image.pixel(757, 790) | 0xFF000000u, kOrange);
    EXPECT_EQ(image.pixel(758, 790) | 0xFF000000u, kYellow);
    EXPECT_EQ(image.pixel(759, 790) | 0xFF000000u, kYellow);
    // Hero's face is drawn from a picture scaled for this density, its ground transparent.
    EXPECT_EQ(image.pixel(589, 545) | 0xFF000000u, kOrange);
    EXPECT_NE(image.pixel(660, 620) | 0xFF000000u, kOrange);
}

// The window's frames come from its layer; at every density they are what a fresh paint of
// the whole scene draws, also once controls above and in the ground have changed.
TEST(SceneLayer, CopiesWhatAFreshPaintDrawsAtEveryDensity) {
    for (const qreal dpr : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(dpr);
        auto form = shell::windowForms()();
        const QSize size(784, 568);
        const QRect all(QPoint(0, 0), size);
        const auto paint = [&](const std::function<void(QPainter&)>& draw) {
            QImage image(size * dpr, QImage::Format_RGB32);
            image.setDevicePixelRatio(dpr);
            QPainter p(&image);
            draw(p);
            return image;
        };
        shell::ScenePainter painter(QApplication::palette());
        shell::SceneLayer layer;
        const auto fromLayer = [&] {
            return paint([&](QPainter& p) { layer.paint(p, painter, *form, all, size, dpr); });
        };
        const auto fresh = [&] {
            return paint([&](QPainter& p) {
                shell::ScenePainter(QApplication::palette()).paint(p, *form, all);
            });
        };
        EXPECT_EQ(fromLayer(), fresh());

        (*form)("Hero").left += 50;                         // above the ground: moves
        (*form)("Erath").fillColor = scene::colours::Blue;  // the ground: the caught Earth
        (*form)("Sp", 3).visible = false;                   // above: a meter segment goes out
        (*form)("Tai").foreColor = scene::colours::Blue;    // above: a caption in its own bold
        (*form)("Tai").top += 300;
        EXPECT_EQ(fromLayer(), fresh());
    }
}

TEST(ScenePainter, PaintsOnlyTheDirtyArea) {
    auto form = shell::windowForms()();
    QImage image(784, 568, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    shell::ScenePainter painter(QApplication::palette());
    QPainter p(&image);
    const QRect dirty(300, 250, 100, 100);
    painter.paint(p, *form, dirty);
    p.end();
    int outside = 0, inside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool magenta = image.pixel(x, y) == QColor(Qt::magenta).rgba();
            (dirty.contains(x, y) ? inside : outside) += magenta ? 0 : 1;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(inside, dirty.width() * dirty.height());
}

}  // namespace
}  // namespace velquo::testing
