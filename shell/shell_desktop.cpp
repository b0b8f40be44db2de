#include "shell/shell_desktop.h"

#include <QCoreApplication>
#include <QThreadPool>

#ifdef _WIN32
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <optional>
#include <string>
#else
#include <QDesktopServices>
#include <QString>
#include <QUrl>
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

namespace {

// One request at a time, in the order the player asked. The program waits at its end only
// for an opener still being started, while the desktop services it uses are still there.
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
#ifdef _WIN32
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
#else
    requests().start(
        [url = QUrl(QString::fromUtf8(r.address))] { QDesktopServices::openUrl(url); });
#endif
}

}  // namespace velquo::shell
