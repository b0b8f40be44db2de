#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scene/colour.h"
#include "shell/pixels.h"
#include "shell/scene_layer.h"
#include "shell/scene_painter.h"
#include "shell_play.h"
#include "view/scene_snapshot.h"

namespace velquo::testing {
namespace {

// The probes of the painted scene, as the window's tests and the page's read them.
struct Probe {
    std::string what;
    std::string moment;  // load, lap, catch, ending or miss
    QRect area;          // logical pixels of the client area
    std::string expect;  // colour, oneOf, contains or lacks
    std::vector<QRgb> colours;
};

QRgb colourNamed(const QString& name) {
    // The standard face is the classic style's, read from the palette once the app exists.
    if (name == "buttonFace")
        return QApplication::palette().color(QPalette::Button).rgb();
    return QColor::fromString(name).rgb();
}

std::vector<Probe> windowProbes() {
    QFile file(VELQUO_PROBES);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << VELQUO_PROBES;
    std::vector<Probe> probes;
    for (const QJsonValue v : QJsonDocument::fromJson(file.readAll())["probes"].toArray()) {
        const QJsonObject o = v.toObject();
        if (o["only"].toString("window") != "window")
            continue;
        const QJsonArray a = o["area"].toArray();
        Probe p{o["what"].toString().toStdString(),
                o["moment"].toString().toStdString(),
                QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()),
                o["expect"].toString().toStdString(),
                {}};
        for (const QJsonValue c : o["colours"].toArray())
            p.colours.push_back(colourNamed(c.toString()));
        probes.push_back(std::move(p));
    }
    return probes;
}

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
        {
            ShellPlay p;
            frames["load"] = p.frame();
            const std::int64_t lapStart = p.playToLap();
            p.advance(200);
            frames["lap"] = p.frame();
            p.catchTheCo2(lapStart);
            // The drop ends with St and En shown; the first ending picture is still 1.5 s away.
            p.advanceUntil("St to show", [&] { return p("St").visible; });
            frames["catch"] = frames["ending"] = p.frame();
        }
        ShellPlay p;
        p.miss(p.playToLap());
        frames["miss"] = p.frame();
    }
    static inline std::map<std::string, QImage> frames;
};

TEST_F(PaintedFrames, FrameIsTheDesignClientSize) {
    for (const auto& [moment, frame] : frames) EXPECT_EQ(frame.size(), QSize(784, 568));
}

TEST_F(PaintedFrames, ProbesShowTheScene) {
    const std::vector<Probe> probes = windowProbes();
    EXPECT_GT(probes.size(), 20u);
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.what + " (" + probe.moment + ")");
        ASSERT_TRUE(frames.contains(probe.moment));
        ASSERT_FALSE(probe.colours.empty());
        const QImage& frame = frames.at(probe.moment);
        const bool exact = probe.expect == "colour" || probe.expect == "oneOf";
        int matching = 0;
        QRgb mismatch = 0;
        for (int y = probe.area.top(); y <= probe.area.bottom(); ++y) {
            for (int x = probe.area.left(); x <= probe.area.right(); ++x) {
                const QRgb c = frame.pixel(x, y) | 0xFF000000u;
                const bool ok = std::ranges::any_of(
                    probe.colours, [&](QRgb want) { return exact ? c == want : near(c, want); });
                matching += ok;
                if (!ok)
                    mismatch = c;
            }
        }
        const int all = probe.area.width() * probe.area.height();
        const std::string want = describe(probe.colours.front());
        if (exact) {
            EXPECT_EQ(matching, all) << "expected " << want << ", saw " << describe(mismatch);
        } else if (probe.expect == "contains") {
            EXPECT_GT(matching, 0) << "no pixel near " << want;
        } else {
            ASSERT_EQ(probe.expect, "lacks");
            EXPECT_EQ(matching, 0) << matching << " pixels near " << want;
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

// A new load's window starts from the layer the last load's window left and redraws only
// where the two differ; its first frame is still the whole new scene, after a catch (the blue
// Earth, the thank-you over it) as after a miss.
TEST(Repainting, ANewLoadShowsItsOwnSceneOverTheLastLoadsLayer) {
    for (const bool caught : {true, false}) {
        SCOPED_TRACE(caught ? "after a catch" : "after a miss");
        ShellPlay p;
        const std::int64_t lapStart = p.playToLap();
        if (caught)
            p.catchTheCo2(lapStart);
        else
            p.miss(lapStart);
        p.advanceUntil("もう一回 to show", [&] { return p("St").visible; });
        if (caught)
            p.advanceUntil("Last to scroll up past 4000 twips",
                           [&] { return p("Last").top < 4000; });
        const shell::GameWindow* last = &p.window();
        QTest::mouseClick(p.button("St"), Qt::LeftButton);
        ASSERT_NE(&p.window(), last) << "もう一回 opened no new window";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.window()));
        EXPECT_TRUE(samePicture(p.screen(), p.frame()));
    }
}

TEST(ScenePainter, PaintsCrispAtTwiceTheDensity) {
    auto form = shell::windowForms()();
    QImage image(784 * 2, 568 * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    shell::ScenePainter painter(QApplication::palette());
    QPainter p(&image);
    painter.paint(p, *form, QRect(0, 0, 784, 568));
    p.end();
    const QRgb kOrange = qRgb(255, 128, 0);
    const QRgb kYellow = qRgb(255, 255, 0);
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
