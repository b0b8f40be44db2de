#pragma once

#include <QColor>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace velquo::bench {

// A bare Qt window that paints one colour: what any Qt program pays to put a frame on
// screen, the yardstick for the game's own frames.
class OneColourWindow final : public QWidget {
  public:
    OneColourWindow() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(784, 568);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter(this).fillRect(event->rect(), QColor(255, 128, 0));
    }
};

}  // namespace velquo::bench
