// Prints the milliseconds of a process's first load of the form, started as the game starts:
// fontconfig read and the pictures decoded on threads while Qt connects to the display, Qt's
// font set-up done by the first caption measured. velquo_launch_bench runs it again and again
// for the load_form_cold figure.
#include <QApplication>
#include <chrono>
#include <cstdio>

#include "shell/application_setup.h"
#include "shell/font_warm_up.h"
#include "shell/running_game.h"

int main(int, char** argv) {
    using namespace velquo;
    const shell::FontWarmUp fonts;
    const shell::Pictures pictures = shell::decodePicturesFromNow();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    shell::setUpApplication(app);
    const auto start = std::chrono::steady_clock::now();
    const auto form = shell::windowForms(pictures)();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    return form ? 0 : 1;
}
