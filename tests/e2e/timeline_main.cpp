#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "shell/application_setup.h"
#include "tests/support/display_relay.h"
#include "tests/support/stall_presser.h"
#include "x_session.h"

namespace velquo::testing {
// The display of this run, for the tests to send input on.
XSession* xSession = nullptr;
// Presses made while this process is stopped.
StallPresser* stallPresser = nullptr;
// The relay this process's display connection goes through, with VELQUO_TIMELINE_RELAY=1.
DisplayRelay* displayRelay = nullptr;

namespace {

using namespace std::chrono_literals;

// A Wayland compositor for the game, shown on the private X server as one window of it:
// weston's X11 back end. XTest input into the X server reaches weston as a real keyboard,
// which weston stamps on its own clock and hands to the game as any compositor does.
class Weston {
  public:
    explicit Weston(const XSession& x) {
        QFile config(runtimeDir_.filePath("weston.ini"));
        if (!runtimeDir_.isValid() || !config.open(QIODevice::WriteOnly))
            return;
        config.write("[core]\nidle-time=0\n[input-method]\npath=\n");
        config.close();
        QProcessEnvironment env = x.environment();
        env.insert("XDG_RUNTIME_DIR", runtimeDir_.path());
        compositor_.setProcessEnvironment(env);
        compositor_.setStandardOutputFile(QProcess::nullDevice());
        compositor_.setStandardErrorFile(runtimeDir_.filePath("weston.log"));
        compositor_.start("weston",
                          {"--backend=x11-backend.so", "--use-pixman", "--shell=kiosk-shell.so",
                           "--socket=" + QString(kSocket), "--width=1024", "--height=768",
                           "--config=" + config.fileName()});
        // Its window takes the X keyboard, as the window a player types into.
        ok_ = compositor_.waitForStarted(5000) &&
              waitFor([&] { return QFile::exists(runtimeDir_.filePath(kSocket)); }, 10s) &&
              waitFor(
                  [&] {
                      return x.xdotool({"search", "--sync", "--class", "Weston Compositor",
                                        "windowfocus", "--sync"});
                  },
                  10s);
    }
    ~Weston() {
        compositor_.kill();
        compositor_.waitForFinished(3000);
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    bool ok() const { return ok_; }
    // What this process's Qt needs to open its window there.
    void becomeItsClient() const {
        qputenv("XDG_RUNTIME_DIR", runtimeDir_.path().toLocal8Bit());
        qputenv("WAYLAND_DISPLAY", kSocket);
        qputenv("QT_QPA_PLATFORM", "wayland");
        // The widgets draw in shared memory; no GPU buffer integration is looked for.
        qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
    }

  private:
    static constexpr char kSocket[] = "velquo-timeline";
    QTemporaryDir runtimeDir_;
    QProcess compositor_;
    bool ok_ = false;
};

}  // namespace
}  // namespace velquo::testing

// The game runs in this process, in a real window on a private X server that this process
// starts, so that a test can drive it with real X input and still see every delivery. With
// VELQUO_TIMELINE_PLATFORM=wayland the window is on weston instead, inside that X server;
// with VELQUO_TIMELINE_RELAY=1 the window's connection goes through a relay that can hold
// back what the server sends.
// Listing the tests, as ctest's test discovery does, starts no server.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    velquo::testing::XSession x;
    if (!x.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", x.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    std::unique_ptr<velquo::testing::Weston> weston;
    if (qgetenv("VELQUO_TIMELINE_PLATFORM") == "wayland") {
        weston = std::make_unique<velquo::testing::Weston>(x);
        if (!weston->ok()) {
            std::fprintf(stderr, "weston did not start on the private X server\n");
            return 1;
        }
        weston->becomeItsClient();
    }
    velquo::testing::xSession = &x;
    // Forked before Qt starts a thread.
    velquo::testing::StallPresser presser;
    velquo::testing::stallPresser = &presser;
    std::unique_ptr<velquo::testing::DisplayRelay> relay;
    if (qgetenv("VELQUO_TIMELINE_RELAY") == "1") {
        relay = std::make_unique<velquo::testing::DisplayRelay>();
        if (!relay->ok()) {
            std::fprintf(stderr, "the display relay did not start\n");
            return 1;
        }
        qputenv("DISPLAY", relay->display().c_str());
        // As on a remote display, no shared memory: the relay passes bytes, not descriptors.
        qputenv("QT_XCB_NO_MITSHM", "1");
        velquo::testing::displayRelay = relay.get();
    }
    QApplication app(argc, argv);
    velquo::shell::setUpApplication(app);
    return RUN_ALL_TESTS();
}
