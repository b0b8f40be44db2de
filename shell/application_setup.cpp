#include "shell/application_setup.h"

#include <QStyle>
#include <QStyleFactory>

#include "shell/bold_text.h"
#include "shell/fonts.h"
#include "shell/held_keys.h"
#include "shell/scene_accessibility.h"

namespace velquo::shell {

void setUpApplication(QApplication& app) {
    QApplication::setApplicationName("velquo");
    QApplication::setDesktopFileName("velquo");
    if (QStyle* classic = QStyleFactory::create("Windows")) {
        QApplication::setPalette(classic->standardPalette());
        QApplication::setStyle(new CaptionStyle(classic));
    }
    app.setQuitOnLastWindowClosed(false);
    app.installEventFilter(new HeldKeys(&app));
    registerFontSubstitutes();
    installSceneAccessibility();
}

}  // namespace velquo::shell
