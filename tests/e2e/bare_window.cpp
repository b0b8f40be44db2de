// A bare Qt window of a given client size, filled with one colour: what any Qt program gets
// from the desktop around its window, to hold the game's frame against.
//
//   velquo_bare_window <width> <height>
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <string>

namespace {

class OneColour final : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: velquo_bare_window <width> <height>\n", stderr);
        return 2;
    }
    const int width = std::stoi(argv[1]);
    const int height = std::stoi(argv[2]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    OneColour window;
    window.setWindowTitle("Bare");
    window.resize(width, height);
    window.show();
    return QApplication::exec();
}
