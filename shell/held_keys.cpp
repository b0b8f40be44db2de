#include "shell/held_keys.h"

// The header names a field `explicit`, a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QGuiApplication>
#include <QKeyEvent>
#include <cstdlib>

namespace velquo::shell {

namespace {

// Without it the server repeats a held key as release and press pairs, and a busy loop can
// meet the release alone: Space would click at the first repeat, not when it comes up.
void askForRepeatsAsPressesAlone() {
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    std::free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    std::free(xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
}

}  // namespace

HeldKeys::HeldKeys(QObject* parent) : QObject(parent) {
    askForRepeatsAsPressesAlone();
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    const int k = key->key();
    if (k != Qt::Key_Space && k != Qt::Key_Return && k != Qt::Key_Enter)
        return false;
    if (key->isAutoRepeat())
        return true;
    if (type == QEvent::KeyRelease) {
        down_.erase(k);
        lastRelease_[k] = key->timestamp();
        return false;
    }
    if (const auto held = down_.find(k); held != down_.end())
        return held->second != key->timestamp();
    down_[k] = key->timestamp();
    // A synthesised event carries no time; only a real one can be matched to a release.
    const auto released = lastRelease_.find(k);
    return key->timestamp() != 0 && released != lastRelease_.end() &&
           released->second == key->timestamp();
}

}  // namespace velquo::shell
