#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "x_session.h"

namespace velquo::testing {
namespace {

using namespace std::chrono_literals;

// Places on the client area, in pixels at 96 dpi, read from the layout.
constexpr QPoint kCo21Edge(420, 62);             // Waku(39)'s top border, hidden under CO21
constexpr QRect kMissComment(436, 324, 84, 32);  // Kome(3), "ざんねん"
constexpr QRect kAgain(576, 28, 71, 35);         // St, "もう一回"
constexpr QRect kEnd(664, 28, 71, 35);           // En, "おわり"
constexpr QRect kHomePage(664, 76, 71, 35);      // Command1, "HP"
// The left side of HP's face, where the focus ring runs inside its 3-D border.
constexpr QRect kHomePageRingEdge(666, 91, 4, 5);
const QSize kClient(784, 568);

// The meter segments Sp(0)...Sp(10): top and height of each. A lit segment shows as its
// black outline over the speed box of the same colour; its left edge is at x 76.
constexpr std::pair<int, int> kMeter[] = {{370, 21}, {350, 21}, {330, 21}, {310, 21},
                                          {290, 21}, {270, 21}, {250, 21}, {230, 21},
                                          {190, 41}, {150, 41}, {110, 41}};

bool dark(QRgb c) {
    return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60;
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        ASSERT_TRUE(bin.isValid());
        browserLog = bin.filePath("browser.log");
        ASSERT_NO_FATAL_FAILURE(writeOpener(""));
    }

    // Stands in for the desktop's browser opener: records the address it is given, then
    // does `afterwards`.
    void writeOpener(const QByteArray& afterwards) {
        QFile opener(bin.filePath("xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + browserLog.toLocal8Bit() + "'\n" +
                     afterwards);
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What the opener was asked, once it has been asked.
    QByteArray waitForBrowserRequest() {
        QByteArray requested;
        waitFor(
            [&] {
                QFile log(browserLog);
                if (log.open(QIODevice::ReadOnly))
                    requested = log.readAll();
                return requested.endsWith('\n');
            },
            5s);
        return requested;
    }

    void TearDown() override {
        if (game.state() != QProcess::NotRunning) {
            game.kill();
            game.waitForFinished(3000);
        }
    }

    // Starts the built game, with `extra` added to its environment, and waits for its window.
    quint64 startGame(const QProcessEnvironment& extra = {}) {
        QProcessEnvironment env = x.environment();
        env.insert("PATH", bin.path() + ":" + env.value("PATH"));
        env.insert(extra);
        game.setProcessEnvironment(env);
        // Into files, not pipes that nobody reads while the test polls the screen.
        game.setStandardOutputFile(QProcess::nullDevice());
        game.setStandardErrorFile(bin.filePath("velquo.stderr"));
        game.start(VELQUO_BINARY, {});
        if (!game.waitForStarted(5000))
            return 0;
        return waitForNewWindow(0);
    }

    // A window named Velquo other than `old`; 0 if none shows within a generous time, since
    // a busy test machine may start the game slowly.
    quint64 waitForNewWindow(quint64 old) {
        quint64 found = 0;
        waitFor(
            [&] {
                for (quint64 id : x.windows("Velquo")) {
                    if (id != old)
                        found = id;
                }
                return found != 0;
            },
            20s);
        if (found == 0)
            ADD_FAILURE() << "no new window named Velquo; " << whatTheGameDid();
        return found;
    }

    // Whether the game still runs, what it wrote to standard error and the windows on the
    // screen: what tells a failed start from a slow one.
    std::string whatTheGameDid() {
        // The test polls without an event loop, so the process's end is only seen by waiting.
        const bool ended = game.state() == QProcess::NotRunning || game.waitForFinished(200);
        std::string said = ended ? "the game ended with status " + std::to_string(game.exitCode())
                                 : std::string("the game is still running");
        QFile err(bin.filePath("velquo.stderr"));
        if (err.open(QIODevice::ReadOnly))
            said += "; it wrote: [" + err.readAll().toStdString() + "]";
        const auto tree = x.run("xwininfo", {"-root", "-tree"});
        said += "; the screen holds: " + (tree ? tree->toStdString() : "(xwininfo failed)");
        return said;
    }

    // The client area of `window` as the screen shows it now.
    QImage client(quint64 window) {
        const QImage screen = x.screenshot();
        const auto g = x.geometry(window);
        return g ? screen.copy(*g) : QImage();
    }

    // The lit meter segment, or -1 when none or several are lit.
    int litSegment(quint64 window) {
        const QImage shot = client(window);
        if (shot.isNull())
            return -1;
        int lit = -1;
        for (int i = 0; i < 11; ++i) {
            if (!dark(shot.pixel(76, kMeter[i].first + kMeter[i].second / 2)))
                continue;
            if (lit >= 0)
                return -1;
            lit = i;
        }
        return lit;
    }

    bool lapRunning(quint64 window) {
        const QImage shot = client(window);
        return !shot.isNull() && dark(shot.pixel(kCo21Edge));
    }

    bool shows(quint64 window, const QRect& area, const std::function<bool(QRgb)>& colour) {
        const QImage shot = client(window);
        if (shot.isNull())
            return false;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int xx = area.left(); xx <= area.right(); ++xx) {
                if (colour(shot.pixel(xx, y)))
                    return true;
            }
        }
        return false;
    }

    bool click(quint64 window, const QRect& button) {
        const auto g = x.geometry(window);
        if (!g)
            return false;
        const QPoint at = g->topLeft() + button.center();
        return x.xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()),
                          "click", "1"});
    }

    bool focus(quint64 window) {
        return x.xdotool({"windowfocus", "--sync", QString::number(window)});
    }

    // Stops the meter with Space on the focused Stop, waits out the lap and presses Go late,
    // from the keyboard alone; returns once "ざんねん" shows.
    void playALateGo(quint64 window) {
        ASSERT_TRUE(focus(window));
        const int before = litSegment(window);
        ASSERT_TRUE(waitFor([&] { return litSegment(window) != before; }, 3s))
            << "the meter does not climb";
        ASSERT_TRUE(x.xdotool({"key", "space"}));
        const int stopped = litSegment(window);
        ASSERT_GE(stopped, 0);
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 400)
            ASSERT_EQ(litSegment(window), stopped) << "Space did not stop it";

        ASSERT_TRUE(waitFor([&] { return lapRunning(window); }, 10s)) << "no lap";
        ASSERT_TRUE(waitFor([&] { return !lapRunning(window); }, 10s)) << "the lap never ends";
        // Go took the focus when the lap started: the same Space launches.
        ASSERT_TRUE(x.xdotool({"key", "space"}));
        ASSERT_TRUE(waitFor(
            [&] {
                return shows(window, kMissComment, [](QRgb c) {
                    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
                });
            },
            5s))
            << "no ざんねん after a late Go";
    }

    QByteArray stderrOfTheGame() {
        QFile err(bin.filePath("velquo.stderr"));
        return err.open(QIODevice::ReadOnly) ? err.readAll() : QByteArray();
    }

    bool exitsWithZero() {
        return game.waitForFinished(5000) && game.exitStatus() == QProcess::NormalExit &&
               game.exitCode() == 0;
    }

    XSession x;
    QTemporaryDir bin;
    QString browserLog;
    QProcess game;
};

TEST_F(EndToEnd, KeyboardGameMissesAgainOpensAFreshWindowAndTheEndExits) {
    const quint64 first = startGame();
    ASSERT_NE(first, 0u) << "no window";
    // Centred on the 1280 x 1024 screen at the design client size.
    EXPECT_EQ(x.geometry(first), QRect(QPoint(248, 228), kClient));
    // The icons follow the first frame.
    QList<QSize> icons;
    EXPECT_TRUE(waitFor([&] { return !(icons = x.iconSizes(first)).isEmpty(); }, 5s))
        << "the window never offered the desktop an icon";
    std::ranges::sort(icons, {}, &QSize::width);
    EXPECT_EQ(icons,
              (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    ASSERT_NO_FATAL_FAILURE(playALateGo(first));
    // もう一回 in the classic standard face, おわり in its own green.
    const QImage ended = client(first);
    EXPECT_EQ(ended.pixel(kAgain.topLeft() + QPoint(4, 4)), qRgb(0xD4, 0xD0, 0xC8));
    EXPECT_EQ(ended.pixel(kEnd.topLeft() + QPoint(4, 4)), qRgb(0, 255, 0));

    // Moved and shrunk, the old window still gives way to one at the opening place and size.
    ASSERT_TRUE(x.xdotool({"windowmove", QString::number(first), "20", "30"}));
    ASSERT_TRUE(x.xdotool({"windowsize", QString::number(first), "700", "420"}));
    ASSERT_TRUE(waitFor([&] { return x.geometry(first) == QRect(20, 30, 700, 420); }, 3s));
    ASSERT_TRUE(click(first, kAgain));
    const quint64 second = waitForNewWindow(first);
    ASSERT_NE(second, 0u) << "もう一回 opened no new window";
    EXPECT_FALSE(x.windows("Velquo").contains(first));
    EXPECT_EQ(x.geometry(second), QRect(QPoint(248, 228), kClient));

    // The focus starts on Stop again: the same keys play the second game.
    ASSERT_NO_FATAL_FAILURE(playALateGo(second));
    ASSERT_TRUE(click(second, kEnd));
    EXPECT_TRUE(exitsWithZero());
}

TEST_F(EndToEnd, UnderAWindowManagerTheWholeWindowOpensCentred) {
    ASSERT_TRUE(x.startWindowManager()) << "openbox did not start";
    const quint64 window = startGame();
    ASSERT_NE(window, 0u) << "no window";
    std::optional<QMargins> frame;
    ASSERT_TRUE(waitFor([&] { return (frame = x.frameExtents(window)).has_value(); }, 5s))
        << "the window manager framed nothing";
    ASSERT_GT(frame->top(), 0) << "a title bar";
    const QPoint screenCentre = QRect(QPoint(0, 0), x.screenSize()).center();
    QRect outer;
    EXPECT_TRUE(waitFor(
        [&] {
            const auto client = x.geometry(window);
            outer = client ? client->marginsAdded(*frame) : QRect();
            const QPoint off = outer.center() - screenCentre;
            return std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
        },
        3s))
        << "the frame lies at " << outer.x() << "," << outer.y() << " " << outer.width() << "x"
        << outer.height();
    EXPECT_EQ(x.geometry(window)->size(), kClient);
    ASSERT_TRUE(x.requestClose(window));
    EXPECT_TRUE(exitsWithZero());
}

TEST_F(EndToEnd, WithoutJapaneseFontsTheGameStillPlays) {
    // A desktop whose fontconfig knows no face that draws Japanese: every face that claims
    // the language is rejected, and so are the M+ faces, which draw it without claiming it.
    const QString conf = bin.filePath("fonts.conf");
    QFile file(conf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <cachedir>)" +
               bin.filePath("fontconfig-cache").toUtf8() + R"(</cachedir>
  <selectfont>
    <rejectfont>
      <glob>*/mplus/*</glob>
      <pattern><patelt name="lang"><string>ja</string></patelt></pattern>
    </rejectfont>
  </selectfont>
</fontconfig>
)");
    file.close();
    QProcessEnvironment fonts;
    fonts.insert("FONTCONFIG_FILE", conf);
    const auto japaneseFaces = [&] {
        QProcess list;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(fonts);
        list.setProcessEnvironment(env);
        list.start("fc-list", {":charset=5730"});  // 地
        return list.waitForFinished(10000) ? list.readAllStandardOutput() : QByteArray("?");
    }();
    ASSERT_TRUE(japaneseFaces.isEmpty()) << "still found: " << japaneseFaces.toStdString();

    const quint64 window = startGame(fonts);
    ASSERT_NE(window, 0u) << "no window without the Japanese faces";
    // One line names the faces and the packages that bring them.
    const QByteArray said = stderrOfTheGame();
    EXPECT_EQ(said.count("fonts-ipafont-gothic and fonts-mplus"), 1) << said.constData();
    EXPECT_EQ(said.count("IPAPGothic and M PLUS 1 Black"), 1) << said.constData();
    EXPECT_EQ(x.geometry(window)->size(), kClient);
    const int before = litSegment(window);
    EXPECT_TRUE(waitFor([&] { return litSegment(window) != before; }, 3s)) << "the meter stopped";
    ASSERT_TRUE(x.requestClose(window));
    EXPECT_TRUE(exitsWithZero());
}

TEST_F(EndToEnd, ClosingOrDestroyingTheWindowExitsWithZero) {
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed by another client" : "closed");
        const quint64 window = startGame();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(waitFor([&] { return litSegment(window) >= 0; }, 3s));
        if (destroyed)
            ASSERT_TRUE(x.xdotool({"windowclose", QString::number(window)}));
        else
            ASSERT_TRUE(x.requestClose(window));
        EXPECT_TRUE(exitsWithZero()) << whatTheGameDid();
    }
}

TEST_F(EndToEnd, HomePageHandsTheAddressToTheDesktopAndPlayGoesOn) {
    const quint64 window = startGame();
    ASSERT_NE(window, 0u);
    // A window just mapped may not take a click yet; once it shows the meter it does.
    ASSERT_TRUE(waitFor([&] { return litSegment(window) >= 0; }, 3s));
    ASSERT_TRUE(click(window, kHomePage));
    QByteArray requested;
    ASSERT_TRUE(waitFor(
        [&] {
            QFile log(browserLog);
            if (log.open(QIODevice::ReadOnly))
                requested = log.readAll();
            return requested.endsWith('\n');
        },
        5s))
        << "xdg-open was not run; " << whatTheGameDid();
    EXPECT_EQ(requested, QByteArray(VELQUO_HOME_PAGE_ADDRESS) + "\n");
    const int before = litSegment(window);
    EXPECT_TRUE(waitFor([&] { return litSegment(window) != before; }, 3s)) << "the meter stopped";
    EXPECT_EQ(game.state(), QProcess::Running);
    EXPECT_FALSE(stderrOfTheGame().contains("font")) << "the faces are installed";
    ASSERT_TRUE(x.requestClose(window));
    EXPECT_TRUE(exitsWithZero());
}

// What the stand-in opener does after recording the address.
class Opener : public EndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(Opener, ThatHangsOrFailsChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(writeOpener(GetParam()));
    const quint64 window = startGame();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitFor([&] { return litSegment(window) >= 0; }, 3s));
    ASSERT_TRUE(click(window, kHomePage));
    EXPECT_EQ(waitForBrowserRequest(), QByteArray(VELQUO_HOME_PAGE_ADDRESS) + "\n")
        << whatTheGameDid();
    const int before = litSegment(window);
    EXPECT_TRUE(waitFor([&] { return litSegment(window) != before; }, 3s)) << "the meter stopped";
    ASSERT_TRUE(x.requestClose(window));
    EXPECT_TRUE(exitsWithZero()) << "the game did not end at once";
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Opener, ::testing::Values("exec sleep 20\n", "exit 1\n"),
                         [](const auto& info) { return info.index == 0 ? "Hangs" : "Fails"; });

// With no opener to be found the request cannot be handed over: the game plays on, and says
// once on stderr what it tried and how to install one, however often HP is pressed.
TEST_F(EndToEnd, HomePageWithNoOpenerSaysWhatItTriedOncePerRun) {
    ASSERT_TRUE(QFile::remove(bin.filePath("xdg-open")));
    QProcessEnvironment noOpener;
    noOpener.insert("PATH", bin.path());
    const quint64 window = startGame(noOpener);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitFor([&] { return litSegment(window) >= 0; }, 3s));
    // The pointer stays on HP: the later presses are clicks where it is.
    ASSERT_TRUE(click(window, kHomePage));
    ASSERT_TRUE(x.xdotool({"click", "--repeat", "2", "--delay", "100", "1"}));
    const QByteArray line = "velquo: cannot open " VELQUO_HOME_PAGE_ADDRESS
                            " in the browser: xdg-open (searched for on PATH=" +
                            bin.path().toLocal8Bit() +
                            ") could not be started: No such file or directory; install it to "
                            "let HP open the home page (Debian: sudo apt install xdg-utils)\n";
    ASSERT_TRUE(waitFor([&] { return stderrOfTheGame().contains(line); }, 5s)) << whatTheGameDid();
    // Presses are taken in order: once an opener put in place afterwards has been asked, the
    // game has handled every failed press before it.
    ASSERT_NO_FATAL_FAILURE(writeOpener(""));
    ASSERT_TRUE(x.xdotool({"click", "1"}));
    EXPECT_EQ(waitForBrowserRequest(), QByteArray(VELQUO_HOME_PAGE_ADDRESS) + "\n")
        << whatTheGameDid();
    EXPECT_EQ(stderrOfTheGame().count("velquo:"), 1) << whatTheGameDid();
    const int before = litSegment(window);
    EXPECT_TRUE(waitFor([&] { return litSegment(window) != before; }, 3s)) << "the meter stopped";
    ASSERT_TRUE(x.requestClose(window));
    EXPECT_TRUE(exitsWithZero());
}

// The desktop entry says the game notifies its start: once its window is up, the desktop is
// told (a "remove" message on the root window) that the start it announced is over.
TEST_F(EndToEnd, TheWindowEndsTheDesktopsStartupNotice) {
    StartupNotices notices(x);
    QProcessEnvironment startup;
    startup.insert("DESKTOP_STARTUP_ID", "velquo-test-1_TIME42");
    const quint64 window = startGame(startup);
    ASSERT_NE(window, 0u);
    const QStringList seen = notices.waitFor("remove:", 5s);
    EXPECT_EQ(seen, QStringList{"remove: ID=velquo-test-1_TIME42"});
    ASSERT_TRUE(x.requestClose(window));
    EXPECT_TRUE(exitsWithZero());
}

// Ctrl+Q and Ctrl+W close the window from the keys where Q and W lie on the keyboard, whatever
// layout the player types with: a Latin one, a Cyrillic one with Latin second, a Japanese one.
// The keys are sent as the keyboard's own codes (evdev's, which setxkbmap sets up), as a real
// key is, so that each layout gives its own letter.
struct CloseKeys {
    const char* layout;
    const char* keys;
};

void PrintTo(const CloseKeys& c, std::ostream* os) {
    *os << c.layout << ' ' << c.keys;
}

class CloseShortcut : public EndToEnd, public ::testing::WithParamInterface<CloseKeys> {};

TEST_P(CloseShortcut, ClosesTheWindowOnThePlayersLayout) {
    const auto [layout, keys] = GetParam();
    ASSERT_TRUE(x.run("setxkbmap", {"-layout", layout})) << "setxkbmap -layout " << layout;
    const quint64 window = startGame();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitFor([&] { return litSegment(window) >= 0; }, 3s));
    ASSERT_TRUE(focus(window));
    ASSERT_TRUE(x.xdotool({"key", keys}));
    EXPECT_TRUE(exitsWithZero()) << "the window stayed open; " << whatTheGameDid();
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, CloseShortcut,
    ::testing::Values(CloseKeys{"us", "ctrl+24"}, CloseKeys{"us", "ctrl+25"},
                      CloseKeys{"ru,us", "ctrl+24"}, CloseKeys{"ru,us", "ctrl+25"},
                      CloseKeys{"jp", "ctrl+24"}, CloseKeys{"jp", "ctrl+25"}),
    [](const auto& info) {
        std::string layout = info.param.layout;
        std::ranges::replace(layout, ',', '_');
        return layout + (std::string_view(info.param.keys) == "ctrl+24" ? "_CtrlQ" : "_CtrlW");
    });

TEST_F(EndToEnd, HoldingEnterOnHomePageAsksOnce) {
    const quint64 window = startGame();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(focus(window));
    // Stop holds the focus at load; Tab moves it to HP. Enter goes down only once HP wears the
    // ring: the game has then taken in the focus and the keys held with it, so Enter is a
    // press of the game's own and not a key that was already down when the window got it.
    ASSERT_TRUE(x.xdotool({"key", "Tab"}));
    ASSERT_TRUE(waitFor([&] { return shows(window, kHomePageRingEdge, dark); }, 3s))
        << "HP never took the focus from Tab";
    ASSERT_TRUE(x.xdotool({"keydown", "Return", "sleep", "1.5", "keyup", "Return"}));
    // Any further request would have been asked during the hold, long before now.
    EXPECT_EQ(waitForBrowserRequest(), QByteArray(VELQUO_HOME_PAGE_ADDRESS) + "\n");
    ASSERT_TRUE(x.requestClose(window));
    EXPECT_TRUE(exitsWithZero());
}

TEST(NoDisplay, SaysInOneLineWhatWasTriedAndFails) {
    QTemporaryDir runtimeDir;
    ASSERT_TRUE(runtimeDir.isValid());
    struct Case {
        std::vector<std::pair<const char*, QString>> env;
        std::vector<QString> named;
    };
    const Case cases[] = {
        {{}, {"X11 display: DISPLAY is not set", "Wayland socket: WAYLAND_DISPLAY is not set"}},
        {{{"DISPLAY", ":4095"}}, {"X11 display: \":4095\""}},
        {{{"QT_QPA_PLATFORM", "wayland"},
          {"WAYLAND_DISPLAY", "wayland-velquo"},
          {"XDG_RUNTIME_DIR", runtimeDir.path()}},
         {"Wayland socket: \"" + runtimeDir.path() + "/wayland-velquo\"",
          "platform asked: wayland"}},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        for (const auto& [name, value] : c.env) env.insert(name, value);
        QProcess game;
        game.setProcessEnvironment(env);
        game.start(VELQUO_BINARY, {});
        ASSERT_TRUE(game.waitForFinished(10000));
        EXPECT_EQ(game.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(game.readAllStandardError());
        SCOPED_TRACE(err.toStdString());
        EXPECT_EQ(err.count('\n'), 1);
        EXPECT_TRUE(err.startsWith("velquo: cannot open the game's window: no display"));
        for (const QString& named : c.named)
            EXPECT_TRUE(err.contains(named)) << named.toStdString();
    }
}

}  // namespace
}  // namespace velquo::testing
