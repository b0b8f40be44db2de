#include "shell/held_keys.h"

#include <QKeyEvent>

namespace velquo::shell {

bool HeldKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    const int k = key->key();
    if (k != Qt::Key_Space && k != Qt::Key_Return && k != Qt::Key_Enter)
        return false;
    if (type == QEvent::KeyRelease) {
        lastRelease_[k] = key->timestamp();
        return false;
    }
    if (key->isAutoRepeat())
        return true;
    // A synthesised event carries no time; only a real one can be matched to a release.
    const auto released = lastRelease_.find(k);
    return key->timestamp() != 0 && released != lastRelease_.end() &&
           released->second == key->timestamp();
}

}  // namespace velquo::shell
