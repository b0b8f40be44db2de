#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <functional>
#include <string>

#include "shell/fonts.h"
#include "shell/pixels.h"
#include "shell/scene_button.h"
#include "shell/scene_painter.h"
#include "shell_play.h"

namespace velquo::testing {
namespace {

// How much darker than `blank` a picture is, summed over its pixels: the ink of what was
// drawn on it.
double ink(const QImage& drawn, const QImage& blank) {
    double sum = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            sum += std::abs(qGray(blank.pixel(x, y)) - qGray(drawn.pixel(x, y)));
    }
    return sum;
}

QImage canvas(QSize size, qreal dpr) {
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    return image;
}

// A label as the window paints it, alone in its box, at a device-pixel ratio.
QImage paintLabel(ShellPlay& p, const scene::Control& label, qreal dpr) {
    const QRect box = shell::pixelBox(label);
    QImage image = canvas(box.size(), dpr);
    QPainter painter(&image);
    painter.translate(-box.topLeft());
    shell::ScenePainter(QApplication::palette()).paint(painter, p.form(), QRegion(box));
    return image;
}

QImage paintButton(QPushButton& button, qreal dpr) {
    QImage image = canvas(button.size(), dpr);
    button.render(&image);
    return image;
}

// The ink of a caption in bold over the same caption in regular, at a device-pixel ratio.
using BoldGain = std::function<double(ShellPlay&, qreal dpr)>;

BoldGain labelGain(const char* name, int index = -1) {
    return [name, index](ShellPlay& p, qreal dpr) {
        scene::Control& label = index < 0 ? p(name) : p(name, index);
        const std::string caption = label.caption;
        label.caption.clear();
        const QImage blank = paintLabel(p, label, dpr);
        label.caption = caption;
        const QImage bold = paintLabel(p, label, dpr);
        label.font.weight = scene::kWeightNormal;
        const QImage regular = paintLabel(p, label, dpr);
        label.font.weight = scene::kWeightBold;
        return ink(bold, blank) / ink(regular, blank);
    };
}

BoldGain buttonGain(const char* name) {
    return [name](ShellPlay& p, qreal dpr) {
        // The button as the window makes it from its control, blank, and in regular.
        const auto painted = [&](scene::Control& c) {
            shell::SceneButton button(c, QApplication::palette(), nullptr);
            button.setGeometry(p.button(name)->geometry());
            return paintButton(button, dpr);
        };
        scene::Control control = p(name);
        const QImage bold = painted(control);
        control.caption.clear();
        const QImage blank = painted(control);
        control = p(name);
        control.font.weight = scene::kWeightNormal;
        const QImage thin = painted(control);
        return ink(bold, blank) / ink(thin, blank);
    };
}

TEST(Bold, IsAsBoldAtEveryDevicePixelRatio) {
    const std::pair<const char*, BoldGain> captions[] = {
        {"Stopu (16 px)", buttonGain("Stopu")},    {"Command1 (15 px)", buttonGain("Command1")},
        {"Soku(0) (16 px)", labelGain("Soku", 0)}, {"Tai (32 px)", labelGain("Tai")},
        {"CO21 (37 px)", labelGain("CO21")},
    };
    ShellPlay p;
    for (const auto& [name, gain] : captions) {
        const double atOne = gain(p, 1);
        EXPECT_GT(atOne, 1.3) << name << ": bold is bold at the ratio of 1";
        for (const qreal dpr : {2.0, 3.0}) {
            const double at = gain(p, dpr);
            EXPECT_NEAR(at / atOne, 1.0, 0.10)
                << name << " at ratio " << dpr << ": " << at << " against " << atOne;
        }
    }
}

}  // namespace
}  // namespace velquo::testing
