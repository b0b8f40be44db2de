#include <sys/mman.h>

#include <QApplication>
#include <QByteArray>
#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "runtime/clock.h"
#include "shell/application_setup.h"
#include "shell/font_warm_up.h"
#include "shell/running_game.h"

namespace {

// Messages Qt gives while it connects to the display, held back until it is known whether
// the connection failed.
QStringList startupMessages;

// The two ways to a desktop that were open to the game, X11 and Wayland, as the
// environment named them, and the platform the player asked Qt for, if any.
QByteArray displaysTried() {
    const QByteArray x11 = qgetenv("DISPLAY");
    QByteArray tried = "X11 display: " + (x11.isEmpty() ? "DISPLAY is not set" : '"' + x11 + '"');
    // A bare socket name lies in the runtime folder, as Wayland looks for it.
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray socket =
        wayland.startsWith('/') || runtimeDir.isEmpty() ? wayland : runtimeDir + '/' + wayland;
    tried += "; Wayland socket: " +
             (wayland.isEmpty() ? QByteArray("WAYLAND_DISPLAY is not set") : '"' + socket + '"');
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        tried += "; platform asked: " + platform;
    return tried;
}

// The game cannot have its window, a picture to paint or its fonts without the memory: it
// says so in one line and ends, rather than show a window that draws nothing.
[[noreturn]] void outOfMemory() {
    std::fputs("velquo: cannot run the game: not enough memory\n", stderr);
    std::_Exit(EXIT_FAILURE);
}

// Whether so little address space is left that the display's libraries could not be loaded:
// a display that failed for that reason is there all the same.
bool addressSpaceShort() {
    constexpr std::size_t kDisplayLibraries = 64 << 20;
    void* room = mmap(nullptr, kDisplayLibraries, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED)
        return true;
    munmap(room, kDisplayLibraries);
    return false;
}

// When no display can be opened Qt ends the process with a page of advice; the player gets
// one line saying what is wrong instead.
void onStartupMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        startupMessages << message;
        return;
    }
    if (addressSpaceShort())
        outOfMemory();
    std::fprintf(stderr, "velquo: cannot open the game's window: no display to show it on (%s)\n",
                 displaysTried().constData());
    std::_Exit(EXIT_FAILURE);
}

// Qt says so when a picture or a paint device could not be had.
void endIfOutOfMemory(const QString& message) {
    if (message.contains("out of memory", Qt::CaseInsensitive) ||
        message.contains("Cannot allocate memory"))
        outOfMemory();
}

// Every other message goes on as Qt would print it.
void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    endIfOutOfMemory(message);
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Without a face that draws Japanese every caption is a row of empty boxes; the game plays
// on, and says once what would mend it.
void tellOfMissingJapaneseFaces() {
    if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        return;
    // The font set could not be read for lack of memory: the faces are there all the same.
    if (addressSpaceShort())
        outOfMemory();
    std::fputs(
        "velquo: no installed font draws Japanese, so the game's text shows as empty boxes: "
        "install the faces IPAPGothic and M PLUS 1 Black (Debian packages fonts-ipafont-gothic "
        "and fonts-mplus)\n",
        stderr);
}

// The status of a command line the program does not take, as command-line tools give it.
constexpr int kUsageError = 2;

constexpr char kUsage[] =
    "Usage: velquo [--help | --version]\n"
    "Drop the Earth's surplus CO2: a small arcade game in one window.\n"
    "Play with the mouse, or with the keyboard alone: Space stops the meter and Space\n"
    "again sends the character; Tab and Shift+Tab move between the buttons, and so do\n"
    "the arrow keys while a button has the focus; Space or Enter presses the one that\n"
    "has the focus. Ctrl+Q or Ctrl+W closes the window and ends the game.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n";

// A player at a terminal may ask what the program is before it opens a window, and must get
// an answer even with no display. The game itself takes no arguments: anything else is a
// mistake that the player hears about at once, with the usage, rather than a game that
// opens as if nothing had been said. Returns the exit status when the program ends here.
std::optional<int> answerCommandLine(int argc, char** argv) {
    if (argc < 2)
        return std::nullopt;
    // Read as a terminal tool reads its options, in order: the first one decides.
    const std::string_view first = argv[1];
    if (first == "-h" || first == "--help" || first == "--version") {
        std::fputs(first == "--version" ? "velquo " VELQUO_VERSION "\n" : kUsage, stdout);
        return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    std::fprintf(stderr, "velquo: %s '%s'\n%s",
                 first.starts_with('-') ? "unknown option" : "unexpected argument", argv[1],
                 kUsage);
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velquo;

    if (const std::optional<int> status = answerCommandLine(argc, argv))
        return *status;
    std::set_new_handler(outOfMemory);
    // Qt reports a failed allocation of its own by throwing, wherever it happens.
    std::set_terminate([] {
        try {
            if (std::exception_ptr failed = std::current_exception())
                std::rethrow_exception(failed);
        } catch (const std::bad_alloc&) {
            outOfMemory();
        } catch (...) {
        }
        std::abort();
    });

    const shell::FontWarmUp fonts;
    shell::Pictures pictures = shell::decodePicturesFromNow();
    // Qt sees none of the command line: its own options are not the game's.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    qInstallMessageHandler(onStartupMessage);
    QApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(onMessage);
    for (const QString& m : startupMessages) {
        endIfOutOfMemory(m);
        std::fprintf(stderr, "%s\n", qPrintable(m));
    }

    shell::setUpApplication(app);
    tellOfMissingJapaneseFaces();

    runtime::SteadyClock clock;
    shell::RunningGame game(clock, shell::openInBrowser, std::move(pictures));
    QObject::connect(&game.pump, &shell::EventPump::finished, &app, &QCoreApplication::quit);
    game.start();
    return QApplication::exec();
}
