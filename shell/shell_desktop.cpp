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

#ifdef _WIN32
void ShellDesktop::openAddress(std::intptr_t owner, const char* verb, const char* address,
                               const char* parameters, const char* directory, int showCommand) {
    ShellExecuteA(reinterpret_cast<HWND>(owner), verb, address, parameters, directory, showCommand);
}
#else
void ShellDesktop::openAddress(std::intptr_t, const char*, const char* address, const char*,
                               const char*, int) {
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(address)));
}
#endif

}  // namespace velquo::shell
