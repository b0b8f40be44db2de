// The window's looks, pinned: the real window on a private X server at scale 1, read back
// from the server at the moments of play that matter and compared pixel for pixel with the
// reference frames committed in golden/window/. The game runs on a manual clock, so every
// frame shows one exact moment. After a deliberate change of looks, scripts/renew_golden.sh
// writes the references again.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "golden_frame.h"
#include "shell/pixels.h"
#include "tests/shell/shell_play.h"

namespace velquo::testing {
namespace {

// Where on the screen the window's pixels are now: what the X server holds for the window,
// read on the toolkit's own connection, after every pending repaint has reached it.
QImage shownFrame(ShellPlay& p) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return QGuiApplication::primaryScreen()
        ->grabWindow(p.window().winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Each drawn control's box in the frame, for naming the box a difference lies in.
std::vector<NamedBox> boxesOf(const scene::Form& form) {
    std::vector<NamedBox> boxes;
    for (const scene::Control& c : form.controls()) {
        if (c.isDrawn() && c.visible)
            boxes.push_back({c.displayName(), shell::drawnBounds(c)});
    }
    return boxes;
}

struct Shot {
    QImage frame;
    std::vector<NamedBox> boxes;
};

// Plays the games that reach every moment once, in this process, and keeps each moment's
// frame.
class Frames {
  public:
    static const Shot& at(const std::string& moment) {
        static const std::map<std::string, Shot> shots = play();
        return shots.at(moment);
    }

  private:
    static std::map<std::string, Shot> play() {
        std::map<std::string, Shot> shots;
        const auto take = [&](ShellPlay& p, const char* moment) {
            shots[moment] = {shownFrame(p), boxesOf(p.form())};
        };
        {
            ShellPlay p;
            take(p, "load");
            const std::int64_t lapStart = p.playToLap(4);
            take(p, "go-near");
            p.advance(700);
            take(p, "lap");
            p.catchTheCo2(lapStart);
            // Two steps of the fall, with the CO2 still over the Earth.
            p.advance(60);
            take(p, "drop");
            p.advanceUntil("St to show", [&] { return p("St").visible; });
            // The thank-you text on its way up and the first picture of the ending.
            p.advance(1600);
            take(p, "catch");
            // The text has scrolled out at the top and come round again from the bottom.
            p.advance(2500);
            take(p, "ending-scroll");
        }
        {
            ShellPlay p;
            p.miss(p.playToLap(4));
            take(p, "miss");
        }
        {
            ShellPlay p;
            p.playToLap(2);
            take(p, "go-middle");
        }
        {
            ShellPlay p;
            p.playToLap(0);
            take(p, "go-far");
        }
        return shots;
    }
};

class WindowFrame : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowFrame, MatchesItsReference) {
    ASSERT_EQ(qGuiApp->platformName(), "xcb");
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
    const Shot& shot = Frames::at(GetParam());
    ASSERT_EQ(shot.frame.size(), QSize(784, 568)) << "the window's client area at scale 1";
    expectGoldenFrame(GetParam(), shot.frame, shot.boxes,
                      {VELQUO_GOLDEN_WINDOW_DIR, VELQUO_GOLDEN_OUT_DIR});
}

// The README's four screenshots (load, lap, catch, miss) and the moments between them that
// move the most: Go at each of its three start places, the CO2's drop, the ending's scroll.
INSTANTIATE_TEST_SUITE_P(Moments, WindowFrame,
                         ::testing::Values("load", "go-near", "go-middle", "go-far", "lap", "drop",
                                           "catch", "ending-scroll", "miss"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace velquo::testing
