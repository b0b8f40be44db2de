// Takes the README's screenshots of the real game window on a private X server: the load,
// the lap, a catch with its ending and a miss. The game runs on a manual clock so that every
// picture shows an exact moment of play; everything else is the shipped shell.
#include <QApplication>
#include <QDir>
#include <cstdio>

#include "shell/application_setup.h"
#include "tests/e2e/x_session.h"
#include "tests/shell/shell_play.h"

using velquo::testing::ShellPlay;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    velquo::testing::XSession x;
    if (!x.ok() || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "velquo_screenshots: no X server or no output folder\n");
        return 1;
    }
    qputenv("DISPLAY", x.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    velquo::shell::setUpApplication(app);

    bool ok = true;
    const auto shoot = [&](ShellPlay& p, const char* name) {
        QCoreApplication::processEvents();
        const QImage shot = x.windowShot(p.window().winId());
        const QString path = QDir(folder).filePath(name);
        ok = !shot.isNull() && shot.save(path) && ok;
        std::printf("%s %dx%d\n", qPrintable(path), shot.width(), shot.height());
    };

    {
        ShellPlay p;
        shoot(p, "load.png");
        const std::int64_t lapStart = p.playToLap();
        p.advance(700);
        shoot(p, "lap.png");
        p.catchTheCo2(lapStart);
        p.advanceUntil("St to show", [&] { return p("St").visible; });
        // Far enough into the ending for the thank-you text and a first picture to show.
        p.advance(1600);
        shoot(p, "catch.png");
    }
    {
        ShellPlay p;
        p.miss(p.playToLap());
        shoot(p, "miss.png");
    }
    return ok ? 0 : 1;
}
