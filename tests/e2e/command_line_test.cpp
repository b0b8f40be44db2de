#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <chrono>

#include "x_session.h"

namespace velquo::testing {
namespace {

using namespace std::chrono_literals;

struct Answer {
    QStringList arguments;
    QByteArray stdoutStart;
    QByteArray stderrText;
};

// Asked at a terminal with no display at all: the answer comes, and no window is tried.
TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay) {
    const Answer answers[] = {
        {{"--help"}, "Usage: velquo [--help | --version]\n", ""},
        {{"-h"}, "Usage: velquo [--help | --version]\n", ""},
        {{"--version"}, "velquo " VELQUO_VERSION "\n", ""},
        // An unknown option before an answer is named, and the answer still comes.
        {{"--fullscreen", "--version"},
         "velquo " VELQUO_VERSION "\n",
         "velquo: ignoring unknown option '--fullscreen' (velquo --help lists the options)\n"},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.arguments.join(' ').toStdString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        QProcess game;
        game.setProcessEnvironment(env);
        game.start(VELQUO_BINARY, a.arguments);
        ASSERT_TRUE(game.waitForFinished(10000));
        EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(game.exitCode(), 0);
        const QByteArray out = game.readAllStandardOutput();
        EXPECT_TRUE(out.startsWith(a.stdoutStart)) << out.constData();
        EXPECT_EQ(game.readAllStandardError(), a.stderrText);
    }
}

TEST(CommandLine, AnyOtherArgumentIsNamedAndTheGameStillOpens) {
    XSession x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    QProcess game;
    game.setProcessEnvironment(x.environment());
    game.start(VELQUO_BINARY, {"--fullscreen", "level2"});
    ASSERT_TRUE(game.waitForStarted(5000));
    EXPECT_TRUE(waitFor([&] { return !x.windows("Velquo").isEmpty(); }, 30s))
        << "no window named Velquo";
    game.kill();
    game.waitForFinished(3000);
    const QByteArray err = game.readAllStandardError();
    EXPECT_TRUE(err.contains("velquo: ignoring unknown option '--fullscreen'")) << err.constData();
    EXPECT_TRUE(err.contains("velquo: ignoring argument 'level2'")) << err.constData();
}

}  // namespace
}  // namespace velquo::testing
