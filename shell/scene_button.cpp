#include "shell/scene_button.h"

#include <QEvent>
#include <QFocusEvent>
#include <QInputEvent>
#include <QKeyEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "shell/colours.h"
#include "shell/fonts.h"
#include "shell/on_screen.h"
#include "shell/pixels.h"
#include "view/looks.h"

namespace velquo::shell {

std::optional<view::FocusKey> arrowKey(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    switch (event.key()) {
        case Qt::Key_Left:
            return view::FocusKey::Left;
        case Qt::Key_Right:
            return view::FocusKey::Right;
        case Qt::Key_Up:
            return view::FocusKey::Up;
        case Qt::Key_Down:
            return view::FocusKey::Down;
        default:
            return std::nullopt;
    }
}

SceneButton::SceneButton(scene::Control& control, const QPalette& standard, QWidget* parent)
    : QPushButton(parent),
      control_(control),
      caption_(QString::fromStdString(control.caption)),
      standard_(standard) {
    setFont(fontFor(control.font, caption_));
    setFocusPolicy(Qt::StrongFocus);
    // No button is the window's default button, so a button never grows the default frame.
    setAutoDefault(false);
    setPalette(standard_);
    face_ = scene::sys::ButtonFace;
    setVisible(false);
    syncGains();
    syncLosses();
}

void SceneButton::syncGains() {
    const view::ButtonLook look = view::buttonLook(control_);
    const QRect box = toQRect(look.box);
    if (geometry() != box)
        setGeometry(box);
    const scene::Colour face = look.face;
    if (face != face_) {
        QPalette p = standard_;
        p.setColor(QPalette::Button, toQColor(face, standard_));
        setPalette(p);
        face_ = face;
    }
    if (look.enabled && !isEnabled())
        setEnabled(true);
    if (look.visible && isHidden())
        show();
}

void SceneButton::syncLosses() {
    const view::ButtonLook look = view::buttonLook(control_);
    if (!look.visible && !isHidden())
        hide();
    if (!look.enabled && isEnabled())
        setEnabled(false);
}

void SceneButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = caption_;
    // The classic style's focus mark is a dotted hairline in inverted colours, lost on the
    // green おわり and the magenta HP and a thread at scale 3: the game draws its own.
    const bool focused = option.state & QStyle::State_HasFocus;
    option.state &= ~QStyle::State_HasFocus;
    if (!paintsTheScreen(*this, p)) {
        // A grab or a screenshot: drawn afresh, as the window draws its scene there.
        style()->drawControl(QStyle::CE_PushButton, &option, &p, this);
        if (focused)
            paintFocusMark(p);
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const Look look{option.state, focused, size(), dpr, palette().cacheKey()};
    if (look != drawnLook_) {
        // The face at device resolution, drawn only when the button changes how it looks:
        // the Go button is repainted at every step of the jump that passes behind it. The
        // classic face covers the whole box, so it is drawn in the screen's own pixel format
        // (every desktop's store is an image), and its antialiased caption blends exactly as
        // drawn straight onto the screen.
        const QPaintDevice* screen = p.paintEngine()->paintDevice();
        drawn_ = QImage((QSizeF(size()) * dpr).toSize(),
                        screen->devType() == QInternal::Image
                            ? static_cast<const QImage*>(screen)->format()
                            : QImage::Format_ARGB32_Premultiplied);
        drawn_.setDevicePixelRatio(dpr);
        drawn_.fill(Qt::transparent);
        QStylePainter painter(&drawn_, this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        painter.setBackground(palette().brush(backgroundRole()));
        painter.drawControl(QStyle::CE_PushButton, option);
        if (focused)
            paintFocusMark(painter);
        drawnLook_ = look;
    }
    p.drawImage(QPoint(0, 0), drawn_);
}

void SceneButton::paintFocusMark(QPainter& p) const {
    const QColor shown = palette().color(QPalette::Button);
    const view::FocusMark mark = view::focusMark(
        width(), height(),
        static_cast<scene::Colour>(shown.red() | shown.green() << 8 | shown.blue() << 16),
        devicePixelRatioF());
    const QColor colour = toQColor(mark.colour, palette());
    for (const view::Box& bar : mark.bars)
        p.fillRect(QRect(bar.left, bar.top, bar.width(), bar.height()), colour);
}

bool SceneButton::event(QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease)
        return QPushButton::event(event);
    pressStamp_ = static_cast<QInputEvent*>(event)->timestamp();
    const bool handled = QPushButton::event(event);
    pressStamp_.reset();
    return handled;
}

void SceneButton::clickByKey(std::uint64_t stamp) {
    pressStamp_ = stamp;
    click();
    pressStamp_.reset();
}

void SceneButton::keyPressEvent(QKeyEvent* event) {
    // Space and Enter never get here: the game's key rule takes them first (HeldKeys).
    // The arrow keys move the focus as the view says, not as Qt's buttons do on their own.
    if (const std::optional<view::FocusKey> arrow = arrowKey(*event)) {
        if (!onFocusKey || !onFocusKey(*arrow))
            event->ignore();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void SceneButton::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    if (onFocusIn)
        onFocusIn(event->reason());
}

}  // namespace velquo::shell
