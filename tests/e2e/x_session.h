#pragma once

#include <QImage>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace velquo::testing {

// Polls `done` until it holds or `timeout` passes, doing `between` after each look; by
// default that is a sleep of a few milliseconds.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout,
             const std::function<void()>& between = {});

// A private X server (Xvfb) on a display number it picks itself, for the life of the object.
class XSession {
  public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ok() const { return !display_.isEmpty(); }
    const QString& display() const { return display_; }
    QSize screenSize() const { return {1280, 1024}; }

    // An environment for programs on this display.
    QProcessEnvironment environment() const;

    // Runs an X tool (xdotool, import) on this display; its standard output, or nothing if it
    // failed or took longer than `timeout`.
    std::optional<QByteArray> run(
        const QString& program, const QStringList& arguments,
        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // xdotool with the arguments given.
    bool xdotool(const QStringList& arguments) const;

    // The whole screen, taken with ImageMagick's import.
    QImage screenshot() const;
    // One window's picture, taken with import.
    QImage windowShot(quint64 window) const;

    // The visible top-level windows whose title is exactly `title`.
    QList<quint64> windows(const QString& title) const;
    // Where a window's client area lies on the screen.
    std::optional<QRect> geometry(quint64 window) const;

    // Starts a window manager (openbox) on this display, as a player's desktop has one, and
    // returns once it manages windows.
    bool startWindowManager();
    // The frame the window manager put around a window, once it has said so.
    std::optional<QMargins> frameExtents(quint64 window) const;

    // The sizes of the icons a window offers the desktop (_NET_WM_ICON).
    QList<QSize> iconSizes(quint64 window) const;

    // Asks a window to close the way a window manager's close button does: with
    // WM_DELETE_WINDOW, which the window may act on as it likes.
    bool requestClose(quint64 window) const;

  private:
    QProcess server_;
    QProcess windowManager_;
    QTemporaryDir scratch_;
    QString display_;
};

// The desktops' start-up notices (_NET_STARTUP_INFO on the root window) sent on an X display
// from the making of this object on.
class StartupNotices {
  public:
    explicit StartupNotices(const XSession& x);
    ~StartupNotices();
    StartupNotices(const StartupNotices&) = delete;
    StartupNotices& operator=(const StartupNotices&) = delete;

    // Waits up to `timeout` for a notice that starts with `start`; returns every notice seen.
    QStringList waitFor(const QString& start, std::chrono::milliseconds timeout);

  private:
    void* display_;  // Xlib's Display, whose macros stay out of the tests
    QStringList notices_;
    std::string pending_;
};

// A window of another X client on the display, shown for the life of the object, for the
// keyboard to go to: what the player's keys do there is not the game's.
class OtherClient {
  public:
    explicit OtherClient(const XSession& x);
    ~OtherClient();
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    bool ok() const { return window_ != 0; }
    quint64 window() const { return window_; }
    // Whether a key's release has reached this window since the last look.
    bool sawKeyRelease();

  private:
    void* display_;  // Xlib's Display, whose macros stay out of the tests
    quint64 window_ = 0;
};

}  // namespace velquo::testing
