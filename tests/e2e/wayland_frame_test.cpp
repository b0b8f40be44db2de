#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>

#include "x_session.h"

namespace velquo::testing {
namespace {

using namespace std::chrono_literals;

// A colour that neither the game, nor a frame, nor the bare window paints, so that whatever
// differs from it on screen is a window.
constexpr QRgb kDesktop = 0xff123456;
const QSize kOutput(1920, 1400);  // room for the game's window at twice its size
const QSize kGameClient(784, 568);
const QSize kBareClient(400, 300);
// Far more than a border alone: the frame has a title bar.
constexpr int kTitleBar = 20;

// Weston's headless back end with its desktop shell, which leaves every window's frame to
// the client, as GNOME's compositor does; with the pixman renderer the output holds real
// pixels, and --debug lets weston-screenshooter read them.
class DesktopShell {
  public:
    DesktopShell() {
        if (!runtime_.isValid())
            return;
        QFile config(runtime_.filePath("weston.ini"));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write("[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0x" +
                     QByteArray::number(kDesktop, 16) + "\n[input-method]\npath=\n");
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        compositor_.setProcessEnvironment(env);
        compositor_.setStandardOutputFile(QProcess::nullDevice());
        compositor_.setStandardErrorFile(runtime_.filePath("weston.log"));
        compositor_.start(
            "weston", {"--backend=headless-backend.so", "--use-pixman", "--shell=desktop-shell.so",
                       "--socket=velquo-desktop", "--config=" + config.fileName(), "--debug",
                       "--width=" + QString::number(kOutput.width()),
                       "--height=" + QString::number(kOutput.height())});
        // Up once its shell has painted the desktop.
        ready_ = compositor_.waitForStarted(5000) && waitFor(
                                                         [&] {
                                                             const QImage shot = screenshot();
                                                             return !shot.isNull() &&
                                                                    shot.pixel(0, 0) == kDesktop;
                                                         },
                                                         10s);
    }

    ~DesktopShell() {
        compositor_.terminate();
        if (!compositor_.waitForFinished(3000))
            compositor_.kill();
        compositor_.waitForFinished(1000);
    }

    bool ok() const { return ready_; }

    // What the compositor said, for a failure's message.
    QByteArray log() const {
        QFile f(runtime_.filePath("weston.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().right(2000) : QByteArray();
    }

    // A Qt program's environment on this compositor, at Qt's scale factor `scale`.
    QProcessEnvironment environment(const QString& scale) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        env.insert("WAYLAND_DISPLAY", "velquo-desktop");
        env.insert("QT_QPA_PLATFORM", "wayland");
        env.insert("QT_SCALE_FACTOR", scale);
        env.remove("DISPLAY");
        env.remove("QT_WAYLAND_DISABLE_WINDOWDECORATION");
        env.remove("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION");
        return env;
    }

    // The whole output as the compositor shows it; null if it could not be read.
    QImage screenshot() const {
        QTemporaryDir shots;
        QProcess shooter;
        QProcessEnvironment env = environment("1");
        shooter.setProcessEnvironment(env);
        shooter.setWorkingDirectory(shots.path());
        shooter.start("weston-screenshooter", {});
        if (!shooter.waitForFinished(5000) || shooter.exitCode() != 0) {
            shooter.kill();
            shooter.waitForFinished(1000);
            return {};
        }
        const QStringList written = QDir(shots.path()).entryList({"*.png"});
        return written.size() == 1
                   ? QImage(shots.filePath(written.front())).convertToFormat(QImage::Format_RGB32)
                   : QImage();
    }

  private:
    QTemporaryDir runtime_;
    QProcess compositor_;
    bool ready_ = false;
};

// The box of everything on the output that is not the desktop: the one window and its frame.
QRect windowBox(const QImage& shot) {
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            if (row[x] != kDesktop)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// What a window shows around its client area, in device pixels.
struct Frame {
    int top = 0;    // the title bar with the border above it
    int sides = 0;  // the borders left and right together
    bool operator==(const Frame&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Frame& f) {
    return os << "top " << f.top << ", sides " << f.sides;
}

// The frame of the one window in `shot`, whose client area is `client` device pixels wide.
// The title bar is one colour a quarter of the way across, away from its title, icon and
// buttons, down to the client area's first row.
std::optional<Frame> frameIn(const QImage& shot, int client) {
    const QRect box = windowBox(shot);
    if (box.width() < client)
        return std::nullopt;
    const int x = box.left() + box.width() / 4;
    const int bar = box.top() + 2;  // below the bar's outer edge
    int y = bar;
    while (y <= box.bottom() && shot.pixel(x, y) == shot.pixel(x, bar)) ++y;
    return Frame{y - box.top(), box.width() - client};
}

QSize scaled(QSize size, double scale) {
    return {static_cast<int>(std::lround(size.width() * scale)),
            static_cast<int>(std::lround(size.height() * scale))};
}

struct Scale {
    const char* factor;  // QT_SCALE_FACTOR
    double value;
};

void PrintTo(const Scale& s, std::ostream* os) {
    *os << "scale " << s.factor;
}

class WaylandFrame : public ::testing::TestWithParam<Scale> {
  protected:
    static void SetUpTestSuite() { desktop = new DesktopShell; }
    static void TearDownTestSuite() {
        delete desktop;
        desktop = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(desktop->ok()) << "weston did not start: " << desktop->log().toStdString();
    }

    void TearDown() override { closeWindow(); }

    // Starts one program's window alone on the desktop.
    bool show(const QString& program, const QStringList& arguments) {
        window.setProcessEnvironment(desktop->environment(GetParam().factor));
        window.setStandardOutputFile(QProcess::nullDevice());
        window.setStandardErrorFile(QProcess::nullDevice());
        window.start(program, arguments);
        return window.waitForStarted(5000);
    }

    // The window's frame around a client area `client` device pixels wide, once that is
    // `wanted` or the deadline passes; nothing if the window never showed whole.
    std::optional<Frame> frameAround(int client, const std::function<bool(Frame)>& wanted) {
        std::optional<Frame> frame;
        waitFor(
            [&] {
                frame = frameIn(desktop->screenshot(), client);
                return frame && wanted(*frame);
            },
            10s);
        return frame;
    }

    // Closes the window and waits until the desktop shows none.
    void closeWindow() {
        if (window.state() == QProcess::NotRunning)
            return;
        window.kill();
        window.waitForFinished(3000);
        EXPECT_TRUE(waitFor([] { return windowBox(desktop->screenshot()).isEmpty(); }, 10s))
            << "the closed window stayed on the desktop";
    }

    static DesktopShell* desktop;
    QProcess window;
};

DesktopShell* WaylandFrame::desktop = nullptr;

// On a desktop that leaves the frame to the client, the game's window wears the title bar and
// borders that Qt gives any window there, so that the player can move, minimise and close it
// with the mouse.
TEST_P(WaylandFrame, TheGameWearsTheFrameOfABareQtWindow) {
    const double scale = GetParam().value;
    ASSERT_TRUE(show(VELQUO_BARE_WINDOW, {QString::number(kBareClient.width()),
                                          QString::number(kBareClient.height())}));
    const std::optional<Frame> bare =
        frameAround(scaled(kBareClient, scale).width(), [](Frame f) { return f.top >= kTitleBar; });
    ASSERT_TRUE(bare && bare->top >= kTitleBar)
        << "a bare Qt window gets no title bar on this desktop either (" << (bare ? *bare : Frame{})
        << "): is qt6-wayland's decoration plugin installed?";
    closeWindow();

    ASSERT_TRUE(show(VELQUO_BINARY, {}));
    const std::optional<Frame> game =
        frameAround(scaled(kGameClient, scale).width(), [&](Frame f) { return f == *bare; });
    ASSERT_TRUE(game) << "the game's window never showed whole";
    EXPECT_EQ(*game, *bare) << "the game's frame against a bare Qt window's";
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, WaylandFrame, ::testing::Values(Scale{"1", 1.0}, Scale{"1.5", 1.5}, Scale{"2", 2.0}),
    [](const auto& info) {
        return std::string("Scale") + (info.index == 0 ? "1" : info.index == 1 ? "1_5" : "2");
    });

}  // namespace
}  // namespace velquo::testing
