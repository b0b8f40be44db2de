#include "shell/application_setup.h"

#include <QStyle>
#include <QStyleFactory>

#include "shell/fonts.h"

namespace velquo::shell {

void setUpApplication(QApplication& app) {
    QApplication::setApplicationName("velquo");
    QApplication::setDesktopFileName("velquo");
    if (QStyle* classic = QStyleFactory::create("Windows")) {
        QApplication::setStyle(classic);
        QApplication::setPalette(classic->standardPalette());
    }
    app.setQuitOnLastWindowClosed(false);
    registerFontSubstitutes();
}

}  // namespace velquo::shell
