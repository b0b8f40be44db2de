#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <QFile>
#include <QThread>
#include <algorithm>
#include <cstring>

namespace velquo::testing {

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout,
             const std::function<void()>& between) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (between)
            between();
        else
            QThread::msleep(15);
    }
    return true;
}

XSession::XSession() {
    // -displayfd: Xvfb takes the first free display number and writes it once it listens.
    // -noreset: otherwise the server resets whenever its last client leaves, and a game that
    // connects in that moment (say, just as a polling xdotool hangs up) is turned away.
    // Its warnings go nowhere: a pipe that nobody reads would stop the server once full.
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start("Xvfb", {"-displayfd", "1", "-noreset", "-screen", "0", "1280x1024x24",
                           "-nolisten", "tcp"});
    if (!server_.waitForStarted(5000))
        return;
    QByteArray out;
    while (!out.contains('\n') && server_.waitForReadyRead(5000))
        out += server_.readAllStandardOutput();
    bool number = false;
    const int n = out.trimmed().toInt(&number);
    if (number)
        display_ = ":" + QString::number(n);
}

XSession::~XSession() {
    if (windowManager_.state() != QProcess::NotRunning) {
        windowManager_.terminate();
        windowManager_.waitForFinished(3000);
    }
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    if (!server_.waitForFinished(3000))
        server_.kill();
    server_.waitForFinished(1000);
}

QProcessEnvironment XSession::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    return env;
}

std::optional<QByteArray> XSession::run(const QString& program, const QStringList& arguments,
                                        std::chrono::milliseconds timeout) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, arguments);
    if (!p.waitForFinished(static_cast<int>(timeout.count())) ||
        p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

bool XSession::xdotool(const QStringList& arguments) const {
    return run("xdotool", arguments).has_value();
}

QImage XSession::screenshot() const {
    const auto png = run("import", {"-window", "root", "png:-"});
    return png ? QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32) : QImage();
}

QImage XSession::windowShot(quint64 window) const {
    const auto png = run("import", {"-window", QString::number(window), "png:-"});
    return png ? QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32) : QImage();
}

QList<quint64> XSession::windows(const QString& title) const {
    QList<quint64> ids;
    // xdotool search fails when nothing matches; that is an empty list here. It is asked
    // again and again while a window is awaited, so one slow answer must not use up the wait.
    const auto out = run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"},
                         std::chrono::seconds(2));
    if (!out)
        return ids;
    for (const QByteArray& line : out->split('\n')) {
        bool ok = false;
        const quint64 id = line.trimmed().toULongLong(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

std::optional<QRect> XSession::geometry(quint64 window) const {
    // xwininfo, not xdotool: under a reparenting window manager xdotool counts the frame's
    // offset twice.
    const auto out = run("xwininfo", {"-id", QString::number(window)});
    if (!out)
        return std::nullopt;
    int x = 0, y = 0, w = 0, h = 0;
    for (const QByteArray& line : out->split('\n')) {
        const QList<QByteArray> kv = line.trimmed().split(':');
        if (kv.size() != 2)
            continue;
        const int v = kv[1].trimmed().toInt();
        if (kv[0] == "Absolute upper-left X")
            x = v;
        if (kv[0] == "Absolute upper-left Y")
            y = v;
        if (kv[0] == "Width")
            w = v;
        if (kv[0] == "Height")
            h = v;
    }
    return QRect(x, y, w, h);
}

bool XSession::startWindowManager() {
    if (!scratch_.isValid())
        return false;
    // Openbox claims the screen well before it listens to it, and a window mapped in between
    // is never managed: it stays unmapped for good. Its startup command runs only once it
    // manages windows, so that command is what says it is ready.
    const QString ready = scratch_.filePath("window-manager-ready");
    windowManager_.setProcessEnvironment(environment());
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.setStandardErrorFile(QProcess::nullDevice());
    windowManager_.start("openbox", {"--sm-disable", "--startup", "touch '" + ready + "'"});
    if (!windowManager_.waitForStarted(5000))
        return false;
    return waitFor([&] { return QFile::exists(ready); }, std::chrono::seconds(10));
}

std::optional<QMargins> XSession::frameExtents(quint64 window) const {
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const auto out = run("xprop", {"-id", QString::number(window), "_NET_FRAME_EXTENTS"});
    const qsizetype at = out ? out->indexOf('=') : -1;
    if (at < 0)
        return std::nullopt;
    const QList<QByteArray> v = out->mid(at + 1).trimmed().split(',');
    if (v.size() != 4)
        return std::nullopt;
    return QMargins(v[0].trimmed().toInt(), v[2].trimmed().toInt(), v[1].trimmed().toInt(),
                    v[3].trimmed().toInt());
}

QList<QSize> XSession::iconSizes(quint64 window) const {
    QList<QSize> sizes;
    Display* d = XOpenDisplay(display_.toLocal8Bit().constData());
    if (!d)
        return sizes;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // Width, height, then width x height pixels, for each icon in turn.
    if (XGetWindowProperty(d, static_cast<Window>(window), XInternAtom(d, "_NET_WM_ICON", False), 0,
                           1L << 24, False, XA_CARDINAL, &type, &format, &count, &left,
                           &data) == Success &&
        data) {
        const auto* v = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i + 1 < count; i += 2 + v[i] * v[i + 1])
            sizes << QSize(static_cast<int>(v[i]), static_cast<int>(v[i + 1]));
        XFree(data);
    }
    XCloseDisplay(d);
    return sizes;
}

bool XSession::requestClose(quint64 window) const {
    Display* d = XOpenDisplay(display_.toLocal8Bit().constData());
    if (!d)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(window);
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(d, static_cast<Window>(window), False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
    return sent != 0;
}

StartupNotices::StartupNotices(const XSession& x)
    : display_(XOpenDisplay(x.display().toLocal8Bit().constData())) {
    if (!display_)
        return;
    auto* d = static_cast<Display*>(display_);
    XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
    XSync(d, False);
}

StartupNotices::~StartupNotices() {
    if (display_)
        XCloseDisplay(static_cast<Display*>(display_));
}

QStringList StartupNotices::waitFor(const QString& start, std::chrono::milliseconds timeout) {
    if (!display_)
        return notices_;
    auto* d = static_cast<Display*>(display_);
    const Atom begin = XInternAtom(d, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(d, "_NET_STARTUP_INFO", False);
    // A notice comes in pieces of 20 bytes and ends with its first zero byte.
    testing::waitFor(
        [&] {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                const XClientMessageEvent& m = e.xclient;
                if (e.type != ClientMessage || m.format != 8 ||
                    (m.message_type != begin && m.message_type != more))
                    continue;
                if (m.message_type == begin)
                    pending_.clear();
                const std::size_t length = strnlen(m.data.b, sizeof m.data.b);
                pending_.append(m.data.b, length);
                if (length < sizeof m.data.b) {
                    notices_ << QString::fromStdString(pending_);
                    pending_.clear();
                }
            }
            return std::ranges::any_of(notices_,
                                       [&](const QString& n) { return n.startsWith(start); });
        },
        timeout);
    return notices_;
}

OtherClient::OtherClient(const XSession& x)
    : display_(XOpenDisplay(x.display().toLocal8Bit().constData())) {
    if (!display_)
        return;
    auto* d = static_cast<Display*>(display_);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(d, w, KeyPressMask | KeyReleaseMask | ExposureMask);
    XMapWindow(d, w);
    // Shown once the server has drawn it: the keyboard's focus can go only to a shown window.
    for (XEvent e; XWindowEvent(d, w, ExposureMask, &e), e.type != Expose;) {
    }
    window_ = w;
}

OtherClient::~OtherClient() {
    if (display_)
        XCloseDisplay(static_cast<Display*>(display_));
}

bool OtherClient::sawKeyRelease() {
    auto* d = static_cast<Display*>(display_);
    bool seen = false;
    while (d && XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        seen = seen || e.type == KeyRelease;
    }
    return seen;
}

}  // namespace velquo::testing
