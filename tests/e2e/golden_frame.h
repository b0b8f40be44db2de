#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <string>
#include <vector>

namespace velquo::testing {

// A control's box in a frame, by the name the game gives it ("Waku(23)").
struct NamedBox {
    std::string name;
    QRect box;
};

struct GoldenFolders {
    QString references;  // the committed reference frames, <moment>.png
    QString out;         // where a differing frame and its diff image are written
};

// Compares `frame` pixel for pixel with the reference frame of `moment`. On a difference the
// test fails naming the moment, how many pixels differ, the first differing box (the
// differences that touch the first differing pixel, row by row) and the control whose box it
// best matches, with the first pixel's two colours; the frame and a diff image are written to
// `out`. With VELQUO_RENEW_GOLDEN=1 in the environment the frame becomes the reference.
void expectGoldenFrame(const std::string& moment, const QImage& frame,
                       const std::vector<NamedBox>& boxes, const GoldenFolders& folders);

}  // namespace velquo::testing
