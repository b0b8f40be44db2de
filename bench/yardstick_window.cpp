// The yardsticks for the game's own start, each a Qt window of the game's client size:
//   bare  paints one colour: what any Qt program pays to put a first frame on screen
//   text  shows one Japanese label in the face that stands in for the game's Gothic: what
//         any Qt program pays to show its first text, font set-up included
//
//   velquo_yardstick_window bare|text
#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <cstring>

#include "bench/one_colour_window.h"

int main(int argc, char** argv) {
    const bool text = argc == 2 && std::strcmp(argv[1], "text") == 0;
    if (!text && !(argc == 2 && std::strcmp(argv[1], "bare") == 0)) {
        std::fprintf(stderr, "usage: velquo_yardstick_window bare|text\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    velquo::bench::OneColourWindow bare;
    QLabel label(QString::fromUtf8("地球の余分なＣＯ２を落とせ"));
    QWidget& window = text ? static_cast<QWidget&>(label) : bare;
    if (text) {
        QFont font("IPAPGothic");
        font.setPixelSize(32);
        font.setBold(true);
        label.setFont(font);
        label.setAlignment(Qt::AlignTop | Qt::AlignLeft);
    }
    window.setWindowTitle(text ? "text" : "bare");
    label.resize(bare.size());
    window.show();
    return QApplication::exec();
}
