#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

namespace velquo::testing {
namespace {

struct Answer {
    QStringList arguments;
    int status;
    QByteArray stdoutStart;
    QByteArray stderrStart;
};

constexpr char kUsage[] = "Usage: velquo [--help | --version]\n";

// Asked at a terminal with no display at all: the answer comes, and no window is tried. The
// game takes no arguments, so anything else is a usage error, told before any window opens.
TEST(CommandLine, AnswersOrRefusesWithoutADisplay) {
    const Answer answers[] = {
        {{"--help"}, 0, kUsage, ""},
        {{"-h"}, 0, kUsage, ""},
        {{"--version"}, 0, "velquo " VELQUO_VERSION "\n", ""},
        {{"--frobnicate"}, 2, "", QByteArray("velquo: unknown option '--frobnicate'\n") + kUsage},
        // The first argument decides, as it does for a terminal tool.
        {{"--fullscreen", "--version"}, 2, "", "velquo: unknown option '--fullscreen'\n"},
        {{"--version", "--fullscreen"}, 0, "velquo " VELQUO_VERSION "\n", ""},
        {{"level2"}, 2, "", "velquo: unexpected argument 'level2'\n"},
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
        EXPECT_EQ(game.exitCode(), a.status);
        const QByteArray out = game.readAllStandardOutput();
        const QByteArray err = game.readAllStandardError();
        EXPECT_TRUE(out.startsWith(a.stdoutStart)) << out.constData();
        EXPECT_EQ(out.isEmpty(), a.stdoutStart.isEmpty()) << out.constData();
        EXPECT_TRUE(err.startsWith(a.stderrStart)) << err.constData();
        EXPECT_EQ(err.isEmpty(), a.stderrStart.isEmpty()) << err.constData();
    }
}

}  // namespace
}  // namespace velquo::testing
