#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "shell/application_setup.h"

// The widgets need one QApplication for the whole run. Listing the tests, as ctest's test
// discovery does, needs none, and so no display or platform either.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    if (!GTEST_FLAG_GET(list_tests)) {
        app = std::make_unique<QApplication>(argc, argv);
        velquo::shell::setUpApplication(*app);
    }
    return RUN_ALL_TESTS();
}
