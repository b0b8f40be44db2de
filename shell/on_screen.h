#pragma once

#include <QBackingStore>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

namespace velquo::shell {

// Whether `p`, begun on `widget`, paints a frame for the screen, rather than a grab or a
// screenshot that renders the widget somewhere else.
inline bool paintsTheScreen(QWidget& widget, const QPainter& p) {
    QBackingStore* store = widget.backingStore();
    return store && p.paintEngine()->paintDevice() == store->paintDevice();
}

}  // namespace velquo::shell
