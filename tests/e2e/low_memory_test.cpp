// The game under a small address-space limit, as `ulimit -v` sets it, on a display that is
// there: it fails, and what it says of its own is that memory is what it lacked, never that
// there is no display. (A library that crashes on a failed allocation before the game hears
// of it says nothing at all.)
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "x_session.h"

namespace velquo::testing {
namespace {

TEST(LowMemory, TheGameSaysMemoryIsWhatItLacked) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    XSession x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    QProcess game;
    game.setProcessEnvironment(x.environment());
    game.start("/bin/sh", {"-c", "ulimit -v 102400 && exec \"$0\"", VELQUO_BINARY});
    ASSERT_TRUE(game.waitForFinished(20'000)) << "the game ran on at 100 MB";
    const QString said = QString::fromLocal8Bit(game.readAllStandardError());
    EXPECT_FALSE(said.contains("no display")) << said.toStdString();
    if (said.contains("velquo:")) {
        EXPECT_EQ(said.count("velquo:"), 1) << said.toStdString();
        EXPECT_TRUE(said.contains("velquo: cannot run the game: not enough memory\n"))
            << said.toStdString();
    }
    EXPECT_TRUE(game.exitStatus() == QProcess::CrashExit || game.exitCode() != 0);
}

}  // namespace
}  // namespace velquo::testing
