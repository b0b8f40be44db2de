#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "game/game.h"
#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "scene/layout.h"
#include "shell/application_setup.h"
#include "shell/event_pump.h"
#include "shell/fonts.h"
#include "shell/shell_desktop.h"

namespace {

// Messages Qt gives while it connects to the display, held back until it is known whether
// the connection failed.
QStringList startupMessages;

// When no display can be opened Qt ends the process with a page of advice; the player gets
// one line saying what is wrong instead.
void onStartupMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        startupMessages << message;
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray where =
        display.isEmpty() ? QByteArray("DISPLAY is not set") : "DISPLAY is \"" + display + "\"";
    std::fprintf(stderr, "velquo: cannot open the game's window: no display to show it on (%s)\n",
                 where.constData());
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

int main(int, char** argv) {
    using namespace velquo;

    // The game takes no command line, so Qt sees none either.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    qInstallMessageHandler(onStartupMessage);
    QApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(nullptr);
    for (const QString& m : startupMessages) std::fprintf(stderr, "%s\n", qPrintable(m));

    shell::setUpApplication(app);

    runtime::SteadyClock clock;
    runtime::Runtime runtime(
        clock, [measure = shell::autoSizeMeasure()] { return scene::buildForm(measure); });
    shell::EventPump pump(runtime);
    shell::ShellDesktop desktop(pump);
    game::Game game(runtime, desktop);
    runtime.bind(game.bindings());

    QObject::connect(&pump, &shell::EventPump::finished, &app, &QCoreApplication::quit);
    pump.start();
    return QApplication::exec();
}
