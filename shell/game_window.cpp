#include "shell/game_window.h"

#include <xcb/xproto.h>
#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "scene/units.h"
#include "shell/on_screen.h"
#include "shell/pixels.h"
#include "shell/scene_accessibility.h"
#include "shell/scene_image.h"
#include "shell/scene_layer.h"
#include "shell/scene_painter.h"
#include "view/looks.h"

namespace velquo::shell {

using scene::Control;
using scene::Kind;

namespace {

// The form's own 32 x 32 icon, and the desktop icon at the other sizes the game ships, so
// that a task bar or a window switcher never scales one up.
QIcon iconsOf(const scene::Form& form) {
    QIcon icon;
    if (form.icon && !form.icon->image().empty())
        icon.addPixmap(QPixmap::fromImage(toQImage(form.icon->image())));
    for (const int size : {16, 48, 64, 128, 256}) {
        icon.addFile(QString(":/icons/%1x%1/apps/velquo.png").arg(size), QSize(size, size));
    }
    return icon;
}

// What every window of a run shares. The icons are one for the run: each new QIcon would
// leave the desktop's scaled copies of the last in Qt's caches, a kilobyte and a half at
// every もう一回. The painter's scaled pictures and text layouts, and the kept layer, are the
// same from one load to the next, and a new load looks much like the last frame of the game
// before it: its first frame redraws only where the two differ, then copies.
class RunLooks final : public QObject {
  public:
    explicit RunLooks(QObject* application)
        : QObject(application), painter(QApplication::palette()) {}

    std::optional<QIcon> icon;
    ScenePainter painter;
    SceneLayer layer;
};

// They go with the application, before the fonts and the pictures they hold can no longer be
// freed.
RunLooks& runLooks() {
    static QPointer<RunLooks> looks;
    if (!looks)
        looks = new RunLooks(qApp);
    return *looks;
}

}  // namespace

GameWindow::GameWindow(scene::Form& form, Handlers handlers)
    : form_(&form), handlers_(std::move(handlers)) {
    setWindowTitle(QString::fromStdString(form.caption));
    // The scene paints every pixel of the client area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(toQRect(view::clientBox(form)).size());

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
                handlers_.click(b->control(), b->pressStamp());
        });
        b->onFocusIn = [this, b](Qt::FocusReason reason) { buttonFocused(*b, reason); };
        b->onFocusKey = [this](view::FocusKey key) { return form_ && handlers_.focusKey(key); };
        byTabIndex.emplace_back(it->tabIndex, b);
    }
    // The desktop's usual ways to close a window from the keyboard, besides its own Alt+F4:
    // the same close request as the frame's close button.
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Q, Qt::CTRL | Qt::Key_W}) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    }
    std::ranges::sort(byTabIndex, {}, &std::pair<int, SceneButton*>::first);
    for (const auto& [tabIndex, b] : byTabIndex) focusOrder_.push_back(b);
    for (std::size_t i = 1; i < focusOrder_.size(); ++i) {
        setTabOrder(focusOrder_[i - 1], focusOrder_[i]);
    }
}

GameWindow::~GameWindow() {
    // Qt's shared cache of the style's pixmaps holds entries keyed by this window's palettes,
    // which no later window asks for; kept, they would fill it to its 10 MB, a kilobyte at
    // every もう一回. The game keeps its own pictures anyway.
    QPixmapCache::clear();
}

QPoint GameWindow::centredFor(const QMargins& frame) const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size().grownBy(frame),
                               screen->availableGeometry())
        .topLeft();
}

void GameWindow::open(const QMargins& frame, const scene::Control* focus) {
    assumedFrame_ = frame;
    // A top-level window's position is that of its outer frame.
    move(centredFor(frame));
    showFocus(focus);
    showNormal();
}

void GameWindow::syncButtons() {
    syncing_ = true;
    for (SceneButton* b : focusOrder_) b->syncGains();
    // A focused button about to be hidden or greyed hands the focus to the window first. Left
    // to Qt, the focus would be cleared, and Qt tells a screen reader of a cleared focus as
    // the button taking it: the greyed Stop, the hidden Go would be read as focused.
    const auto* held = dynamic_cast<const SceneButton*>(focusWidget());
    if (held && !(held->control().visible && held->control().enabled))
        setFocus(Qt::OtherFocusReason);
    for (SceneButton* b : focusOrder_) b->syncLosses();
    syncing_ = false;
}

void GameWindow::announce(const view::Readout& now) {
    if (QAccessible::isActive()) {
        auto* window = static_cast<WindowAccessible*>(QAccessible::queryAccessibleInterface(this));
        window->announceChanges(now);
    }
}

SceneButton* GameWindow::button(const scene::Control& control) const {
    const auto it = std::ranges::find_if(
        focusOrder_, [&control](const SceneButton* b) { return &b->control() == &control; });
    return it == focusOrder_.end() ? nullptr : *it;
}

bool GameWindow::focusNextPrevChild(bool next) {
    // Refused while syncing, so that Qt drops the focus from the button it takes away.
    if (syncing_)
        return false;
    if (form_)
        handlers_.focusKey(next ? view::FocusKey::Tab : view::FocusKey::ShiftTab);
    return true;
}

void GameWindow::keyPressEvent(QKeyEvent* event) {
    const std::optional<view::FocusKey> key = arrowKey(*event);
    if (!key || !form_ || !handlers_.focusKey(*key))
        QWidget::keyPressEvent(event);
}

void GameWindow::buttonFocused(SceneButton& b, Qt::FocusReason reason) {
    if (syncing_)
        return;
    // Coming back to the window, Qt focuses its first button when none had the focus; the
    // focus stays where the game left it instead. A button already held down was pressed by
    // the click that activated the window: it takes the focus, since moving the focus off it
    // now would cancel that click.
    if (reason == Qt::ActiveWindowFocusReason && !b.isDown()) {
        showFocus(focused_);
        return;
    }
    // A mouse press, or a program setting it.
    if (form_ && &b.control() != focused_)
        handlers_.take(b.control());
}

void GameWindow::showFocus(const scene::Control* holder) {
    focused_ = holder;
    if (holder) {
        SceneButton* b = button(*holder);
        if (focusWidget() != b)
            b->setFocus(Qt::TabFocusReason);
        return;
    }
    // With no button to hold it the window itself does (what Tab then starts from), so
    // that the focus is never cleared (see syncButtons) and a window coming back to the
    // front gives it to no button.
    if (focusWidget() != this)
        setFocus(Qt::OtherFocusReason);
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
    RunLooks& looks = runLooks();
    {
        QPainter p(this);
        // Frames for the screen come from the layer; a render anywhere else (a grab, a
        // screenshot) paints the scene afresh. So does the first frame of a run, which shows
        // sooner without drawing the layer first; the layer is drawn just after it, long
        // before the first tick. A later load finds the layer of the last at its size.
        const bool onScreen = paintsTheScreen(*this, p);
        const qreal dpr = devicePixelRatioF();
        if (onScreen && (framed_ || looks.layer.fits(size(), dpr))) {
            looks.layer.paint(p, looks.painter, *form_, event->region(), size(), dpr);
        } else {
            looks.painter.paint(p, *form_, event->region());
            if (onScreen) {
                QTimer::singleShot(0, this, [this] {
                    if (form_)
                        runLooks().layer.update(runLooks().painter, *form_, size(),
                                                devicePixelRatioF());
                });
            }
        }
        framed_ = framed_ || onScreen;
    }
    if (!settled_) {
        settled_ = true;
        QTimer::singleShot(0, this, &GameWindow::afterFirstFrame);
    }
}

void GameWindow::afterFirstFrame() {
    if (!form_)
        return;
    // Reading the icons and sending them to the desktop, up to 256 x 256, would hold the first
    // frame back; the task bar can wait for them that long.
    RunLooks& looks = runLooks();
    if (!looks.icon)
        looks.icon = iconsOf(*form_);
    setWindowIcon(*looks.icon);
    // The first window of a run is placed before the desktop has put its frame around it;
    // once the frame is known, centre the whole window as the player sees it.
    const QMargins frame = frameMargins();
    if (frame != assumedFrame_ && windowState() == Qt::WindowNoState)
        move(centredFor(frame));
}

bool GameWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // Another X client may destroy the window outright, with no close request first; the
    // player sees it go as if closed, so the game ends as a close ends it.
    if (eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
            static_cast<const xcb_destroy_notify_event_t*>(message)->window == winId() && form_)
            handlers_.close();
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void GameWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (form_)
        handlers_.close();
}

}  // namespace velquo::shell
