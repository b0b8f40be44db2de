#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <ostream>

// How a failing test prints Qt's values, where GoogleTest would dump their bytes: a box as
// (x,y w x h), a colour as #RRGGBB (#RRGGBBAA when not opaque), a region as its boxes.
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << "," << p.y() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << "x" << s.height();
}
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}
inline void PrintTo(const QRegion& region, std::ostream* os) {
    *os << "{";
    const char* between = "";
    for (const QRect& r : region) {
        *os << between;
        PrintTo(r, os);
        between = ", ";
    }
    *os << "}";
}
inline void PrintTo(const QColor& c, std::ostream* os) {
    *os << c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper().toStdString();
}
