#pragma once

#include <QObject>
#include <QPointer>
#include <map>

#include "view/key_rule.h"

class QKeyEvent;
class QWidget;
class QWindow;

namespace velquo::shell {

class SceneButton;

// The game's keyboard: Space, Enter and the modifiers go through the one key rule
// (view::KeyRule), which says what they make of the focused button; the button only shows
// it and clicks. Qt's own handling of the two keys never runs, so no toolkit rule decides.
//
// A held key repeats. On X11 the server is asked to send the repeats as presses alone (XKB's
// detectable auto-repeat); on Wayland Qt makes the repeats itself and marks them. What Qt
// did not mark, a press at the very moment of the same key's last release (a release and
// press pair), is told to the rule as a repeat too.
//
// The held keys follow the real keyboard: when the game's windows lose it, every held key is
// forgotten (its release happens in another window); when they get it back, the keys really
// down then (X11's keymap) count as held, so that their repeats and release press nothing.
class HeldKeys final : public QObject {
  public:
    explicit HeldKeys(QObject* parent);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The event put to the rule and its verdict carried out on `target`, the focused button
    // or none.
    void take(const QKeyEvent& key, view::Key k, SceneButton* target);
    void showPressed(SceneButton* target);
    void focusWindowChanged(QWindow* now);
    void focusChanged(QWidget* old);

    view::KeyRule rule_;
    // The button drawn pressed by a held Space.
    QPointer<SceneButton> pressed_;
    bool hadFocus_ = false;
    std::map<view::Key, quint64> lastRelease_;  // key -> timestamp of its last release
};

}  // namespace velquo::shell
