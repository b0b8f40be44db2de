#include "shell/held_keys.h"

// The header names a field `explicit`, a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "shell/scene_button.h"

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

std::optional<view::Key> ruleKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Space:
            return view::Key::Space;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return view::Key::Enter;
        case Qt::Key_Control:
            return view::Key::Ctrl;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return view::Key::Alt;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return view::Key::Meta;
        default:
            return std::nullopt;
    }
}

// The rule's keys that are down on the real keyboard now, as the X server has them; none
// where there is no X server to ask.
std::vector<view::Key> keysDownNow() {
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {};
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_keycode_t first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    const auto mappingCookie = xcb_get_keyboard_mapping(c, first, static_cast<std::uint8_t>(count));
    const auto keymapCookie = xcb_query_keymap(c);
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(c, mappingCookie, nullptr), &std::free);
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
        xcb_query_keymap_reply(c, keymapCookie, nullptr), &std::free);
    if (!mapping || !keymap)
        return {};
    // The key symbols (X11/keysymdef.h) of the keys the rule watches.
    const std::pair<xcb_keysym_t, view::Key> watched[] = {
        {0x0020, view::Key::Space}, {0xff0d, view::Key::Enter}, {0xff8d, view::Key::Enter},
        {0xffe3, view::Key::Ctrl},  {0xffe4, view::Key::Ctrl},  {0xffe9, view::Key::Alt},
        {0xffea, view::Key::Alt},   {0xfe03, view::Key::Alt},   {0xffeb, view::Key::Meta},
        {0xffec, view::Key::Meta},  {0xffe7, view::Key::Meta},  {0xffe8, view::Key::Meta},
    };
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    std::vector<view::Key> down;
    for (int i = 0; i < count; ++i) {
        const int code = first + i;
        if (!(keymap->keys[code / 8] >> (code % 8) & 1))
            continue;
        for (const auto& [sym, key] : watched) {
            if (std::find(syms + i * perKey, syms + (i + 1) * perKey, sym) !=
                syms + (i + 1) * perKey)
                down.push_back(key);
        }
    }
    return down;
}

}  // namespace

HeldKeys::HeldKeys(QObject* parent) : QObject(parent) {
    askForRepeatsAsPressesAlone();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &HeldKeys::focusWindowChanged);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget*) { focusChanged(old); });
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    const std::optional<view::Key> k = ruleKey(key->key());
    if (!k)
        return false;
    auto* target = dynamic_cast<SceneButton*>(watched);
    if (!target && watched->isWindowType())
        target = dynamic_cast<SceneButton*>(QApplication::focusWidget());
    // One event is offered to the window and then the widget with the focus: a modifier,
    // which the rest of the program sees too, goes to the rule at each offer, where the
    // second is a key already down or up and makes nothing. Space and Enter go no further.
    take(*key, *k, target);
    return *k == view::Key::Space || *k == view::Key::Enter;
}

void HeldKeys::take(const QKeyEvent& key, view::Key k, SceneButton* target) {
    constexpr Qt::KeyboardModifiers kShortcut =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const bool shortcut = (key.modifiers() & kShortcut) != 0;
    const quint64 stamp = key.timestamp();
    view::KeyVerdict verdict;
    if (key.type() == QEvent::KeyRelease) {
        verdict = rule_.up(k, shortcut, key.isAutoRepeat());
        if (!key.isAutoRepeat())
            lastRelease_[k] = stamp;
    } else {
        // A synthesised event carries no time; only a real one can be matched to a release.
        const auto released = lastRelease_.find(k);
        const bool pairedWithRelease =
            stamp != 0 && released != lastRelease_.end() && released->second == stamp;
        verdict = rule_.down(k, shortcut, key.isAutoRepeat() || pairedWithRelease);
    }
    // The click belongs to the button the press began on, which still holds the focus: a
    // button that lost it lost the press too (focusChanged).
    SceneButton* clicked = k == view::Key::Space ? pressed_.data() : target;
    showPressed(target);
    if (verdict == view::KeyVerdict::Click && clicked)
        clicked->clickByKey(stamp);
}

void HeldKeys::showPressed(SceneButton* target) {
    SceneButton* now = rule_.pressedLook() ? target : nullptr;
    if (pressed_ && pressed_ != now)
        pressed_->setDown(false);
    pressed_ = now;
    if (now && !now->isDown())
        now->setDown(true);
}

void HeldKeys::focusWindowChanged(QWindow* now) {
    const bool hasFocus = now != nullptr;
    if (hasFocus == hadFocus_)
        return;
    hadFocus_ = hasFocus;
    if (hasFocus) {
        const std::vector<view::Key> held = keysDownNow();
        rule_.focusGained(held);
    } else {
        rule_.focusLost();
    }
    lastRelease_.clear();
    showPressed(nullptr);
}

void HeldKeys::focusChanged(QWidget* old) {
    if (!pressed_ || old != pressed_)
        return;
    rule_.buttonLost();
    showPressed(nullptr);
}

}  // namespace velquo::shell
