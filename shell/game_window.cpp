#include "shell/game_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "scene/units.h"
#include "shell/pixels.h"
#include "shell/scene_image.h"

namespace velquo::shell {

using scene::Control;
using scene::Kind;

GameWindow::GameWindow(scene::Form& form, Handlers handlers)
    : form_(&form), handlers_(std::move(handlers)), painter_(QApplication::palette()) {
    setWindowTitle(QString::fromStdString(form.caption));
    if (form.icon && !form.icon->image().empty()) {
        setWindowIcon(QIcon(QPixmap::fromImage(toQImage(form.icon->image()))));
    }
    // The scene paints every pixel of the client area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(clientPixels(form.clientWidth, form.clientHeight));

    // A widget created later lies above those created before it, and the first button
    // stored lies on top, so create them from the last stored to the first.
    std::vector<std::pair<int, SceneButton*>> byTabIndex;
    const auto controls = form.controls();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        if (it->kind != Kind::CommandButton)
            continue;
        auto* b = new SceneButton(*it, QApplication::palette(), this);
        b->setObjectName(QString::fromStdString(it->name));
        connect(b, &QPushButton::clicked, this, [this, b] {
            if (form_)
                handlers_.click(b->control());
        });
        byTabIndex.emplace_back(it->tabIndex, b);
    }
    std::ranges::sort(byTabIndex, {}, &std::pair<int, SceneButton*>::first);
    for (const auto& [tabIndex, b] : byTabIndex) focusOrder_.push_back(b);
    for (std::size_t i = 1; i < focusOrder_.size(); ++i) {
        setTabOrder(focusOrder_[i - 1], focusOrder_[i]);
    }
}

QPoint GameWindow::centredFor(const QMargins& frame) const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size().grownBy(frame),
                               screen->availableGeometry())
        .topLeft();
}

void GameWindow::open(const QMargins& frame) {
    assumedFrame_ = frame;
    // A top-level window's position is that of its outer frame.
    move(centredFor(frame));
    const auto first = std::ranges::find_if(focusOrder_, &SceneButton::canTakeFocus);
    if (first != focusOrder_.end())
        (*first)->setFocus(Qt::OtherFocusReason);
    showNormal();
}

void GameWindow::syncButtons() {
    for (SceneButton* b : focusOrder_) b->syncGains();
    for (SceneButton* b : focusOrder_) b->syncLosses();
    moveFocusOffLostButton();
}

void GameWindow::moveFocusOffLostButton() {
    // Qt moves the focus itself while the window is active; this covers an inactive window.
    const auto lost = std::ranges::find(focusOrder_, focusWidget());
    if (lost == focusOrder_.end() || (*lost)->canTakeFocus())
        return;
    const auto at = static_cast<std::size_t>(lost - focusOrder_.begin());
    for (std::size_t k = 1; k < focusOrder_.size(); ++k) {
        SceneButton* next = focusOrder_[(at + k) % focusOrder_.size()];
        if (next->canTakeFocus()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

float GameWindow::scaleHeight() const {
    return isMinimized() ? 0.0f : static_cast<float>(height()) * scene::kTwipsPerPixel;
}

void GameWindow::detach() {
    form_ = nullptr;
    hide();
}

QMargins GameWindow::frameMargins() const {
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void GameWindow::paintEvent(QPaintEvent* event) {
    if (!form_)
        return;
    {
        QPainter p(this);
        painter_.paint(p, *form_, event->region());
    }
    if (!settled_) {
        settled_ = true;
        QTimer::singleShot(0, this, &GameWindow::settlePlace);
    }
}

void GameWindow::settlePlace() {
    // The first window of a run is placed before the desktop has put its frame around it;
    // once the frame is known, centre the whole window as the player sees it.
    const QMargins frame = frameMargins();
    if (frame != assumedFrame_ && windowState() == Qt::WindowNoState)
        move(centredFor(frame));
}

void GameWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (form_)
        handlers_.close();
}

}  // namespace velquo::shell
