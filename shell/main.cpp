#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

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

constexpr char kUsage[] =
    "Usage: velquo [--help | --version]\n"
    "Drop the Earth's surplus CO2: a small arcade game in one window.\n"
    "Play with the mouse, or with the keyboard alone: Tab and Shift+Tab move between\n"
    "the buttons, Space or Enter presses the one that has the focus.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n";

// A player at a terminal may ask what the program is before it opens a window, and must get
// an answer even with no display. The game itself takes no arguments: anything else is named
// on stderr and the game opens as usual. Returns the exit status when the program ends here.
std::optional<int> answerCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help" || arg == "--version") {
            std::fputs(arg == "--version" ? "velquo " VELQUO_VERSION "\n" : kUsage, stdout);
            return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
        }
        std::fprintf(stderr, "velquo: ignoring %s '%s' (velquo --help lists the options)\n",
                     arg.starts_with('-') ? "unknown option" : "argument", argv[i]);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velquo;

    if (const std::optional<int> status = answerCommandLine(argc, argv))
        return *status;

    // Qt sees none of the command line: its own options are not the game's.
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
