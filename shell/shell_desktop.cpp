#include "shell/shell_desktop.h"

#ifdef _WIN32
#include <shellapi.h>
#include <windows.h>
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

void openInBrowser(const game::BrowserRequest& r) {
#ifdef _WIN32
    ShellExecuteA(reinterpret_cast<HWND>(r.owner), r.verb, r.address, r.parameters, r.directory,
                  r.showCommand);
#else
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(r.address)));
#endif
}

}  // namespace velquo::shell
