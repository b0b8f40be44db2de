#pragma once

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTransform>
#include <QWidget>
#include <optional>

namespace velquo::bench {

// A bare Qt window that does what a frame of the game does at the least: copies a picture of
// its client area, kept at device resolution, onto the screen, with plain push buttons on it
// where the game has its own, and a sprite blended over the copy where one is given. The
// yardstick for the game's frames, doing the same work with nothing of the game's.
class CopyWindow final : public QWidget {
  public:
    // `picture` is a frame at the window's device resolution.
    explicit CopyWindow(QImage picture) : picture_(std::move(picture)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(784, 568);
    }

    // A push button at the place of `like`, with its caption, font and state.
    void addButton(const QPushButton& like) {
        auto* b = new QPushButton(like.text(), this);
        b->setGeometry(like.geometry());
        b->setFont(like.font());
        b->setEnabled(like.isEnabled());
    }

    // Blends `sprite`, a picture with transparent parts at device resolution, at `at` over
    // the copy in every frame from now on.
    void setSprite(QImage sprite, QPoint at) {
        sprite_ = std::move(sprite);
        spriteAt_ = at;
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        const qreal dpr = picture_.devicePixelRatio();
        {
            // Row copies in device pixels, box by box, as a plain copy is fastest.
            p.save();
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
            for (const QRect& r : event->region()) {
                const QRect device =
                    QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr)
                        .toAlignedRect();
                p.setClipRect(device);
                p.drawImage(device, picture_, device);
            }
            p.restore();
        }
        if (!sprite_.isNull()) {
            p.setClipRegion(event->region());
            p.drawImage(spriteAt_, sprite_);
        }
    }

  private:
    QImage picture_;
    QImage sprite_;
    QPoint spriteAt_;
};

}  // namespace velquo::bench
