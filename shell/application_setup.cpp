#include "shell/application_setup.h"

#include <malloc.h>

#include <QLocale>
#include <QStyle>
#include <QStyleFactory>

#include "shell/bold_text.h"
#include "shell/fonts.h"
#include "shell/held_keys.h"
#include "shell/scene_accessibility.h"

namespace velquo::shell {

void setUpApplication(QApplication& app) {
    // Every load makes pictures of the whole window (the cached layer, the backing store's
    // copy) and frees the last load's. glibc would raise its threshold for mapping large
    // blocks on their first free and take the later ones from the heap, where what the game
    // keeps between them pins the freed space: resident memory climbed 5.7 MB over the first
    // 500 もう一回 that way before it levelled. With the threshold fixed, a freed picture
    // goes back to the system.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    QApplication::setApplicationName("velquo");
    QApplication::setDesktopFileName("velquo");
    // Every word the game shows is Japanese; a screen reader learns so from the program's
    // language, as from each text's, and can read them with a voice that speaks it.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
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
