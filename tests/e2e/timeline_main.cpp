#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "shell/application_setup.h"
#include "tests/support/stall_presser.h"
#include "x_session.h"

namespace velquo::testing {
// The display of this run, for the tests to send input on.
XSession* xSession = nullptr;
// Presses made while this process is stopped.
StallPresser* stallPresser = nullptr;
}  // namespace velquo::testing

// The game runs in this process, in a real window on a private X server that this process
// starts, so that a test can drive it with real X input and still see every delivery.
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
    velquo::testing::xSession = &x;
    // Forked before Qt starts a thread.
    velquo::testing::StallPresser presser;
    velquo::testing::stallPresser = &presser;
    QApplication app(argc, argv);
    velquo::shell::setUpApplication(app);
    return RUN_ALL_TESTS();
}
