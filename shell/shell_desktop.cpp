#include "shell/shell_desktop.h"

#ifdef _WIN32
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <optional>
#include <string>
#else
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;
#endif

namespace velquo::shell {

float ShellDesktop::scaleHeight() const {
    const GameWindow* w = pump_.window();
    return w ? w->scaleHeight() : 0.0f;
}

std::intptr_t ShellDesktop::windowHandle() const {
    const GameWindow* w = pump_.window();
    return w ? static_cast<std::intptr_t>(w->winId()) : 0;
}

#ifdef _WIN32

namespace {

// One request at a time, in the order the player asked. The program waits at its end only
// for a request still being handed over.
QThreadPool& requests() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(qApp);
        p->setMaxThreadCount(1);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, p, [p] { p->waitForDone(); });
        return p;
    }();
    return *pool;
}

}  // namespace

void openInBrowser(const game::BrowserRequest& r) {
    // Copies, since the request outlives this call; a null argument stays null.
    auto copy = [](const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; };
    requests().start([owner = r.owner, verb = copy(r.verb), address = copy(r.address),
                      parameters = copy(r.parameters), directory = copy(r.directory),
                      show = r.showCommand] {
        auto text = [](const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; };
        // Some of the shell's handlers of an address need COM on the thread that asks.
        const HRESULT com =
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ShellExecuteA(reinterpret_cast<HWND>(owner), text(verb), text(address), text(parameters),
                      text(directory), show);
        if (SUCCEEDED(com))
            CoUninitialize();
    });
}

#else

void openInBrowser(const game::BrowserRequest& r) {
    // posix_spawn starts the opener without copying this process the way fork does, so the
    // loop is held up far less than a millisecond, and nothing runs in a copy of a process
    // whose other threads may hold a lock. The opener's end is awaited on a thread of its
    // own, however long it takes; what it reports is ignored.
    std::string program = "xdg-open";
    std::string address = r.address;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t opener = 0;
    if (const int failed = posix_spawnp(&opener, argv[0], nullptr, nullptr, argv, environ)) {
        // The game plays on; the player at the terminal learns why no browser came, and
        // what mends it, once: every later press would fail the same way.
        static bool told = false;
        if (told)
            return;
        told = true;
        const char* path = std::getenv("PATH");
        std::fprintf(stderr,
                     "velquo: cannot open %s in the browser: xdg-open (searched for on "
                     "PATH=%s) could not be started: %s; install it to let HP open the "
                     "home page (Debian: sudo apt install xdg-utils)\n",
                     r.address, path ? path : "(not set)", std::strerror(failed));
        return;
    }
    std::thread([opener] { waitpid(opener, nullptr, 0); }).detach();
}

#endif

}  // namespace velquo::shell
