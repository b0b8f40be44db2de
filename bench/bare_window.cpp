// A bare Qt window of the game's client size that paints one colour: what any Qt program pays
// to put a first frame on screen, the yardstick for the game's own start.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {

class OneColour final : public QWidget {
  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter(this).fillRect(event->rect(), QColor(255, 128, 0));
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    OneColour window;
    window.setWindowTitle("bare");
    window.resize(784, 568);
    window.show();
    return QApplication::exec();
}
