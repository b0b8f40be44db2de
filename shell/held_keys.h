#pragma once

#include <QObject>
#include <map>

namespace velquo::shell {

// One physical press of Space or Enter is at most one click, and Space's click comes when the
// key really comes up. A held key repeats. On X11 the server is asked to send the repeats as
// presses alone (XKB's detectable auto-repeat), so the one release is the real one; on
// Wayland Qt makes the repeats itself and marks them. A repeat goes nowhere, whatever the
// platform sends: a press or release marked as one, a press of a key already down, or a press
// at the very moment of the same key's last release (a release and press pair that Qt did
// not mark). Not to the button that holds the focus, nor to the next game's window.
class HeldKeys final : public QObject {
  public:
    explicit HeldKeys(QObject* parent);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // key -> timestamp of the press that put it down. One event is filtered once for each
    // object it is offered to (the window, then the focused button), with the same verdict.
    std::map<int, quint64> down_;
    std::map<int, quint64> lastRelease_;  // key -> timestamp of its last release
};

}  // namespace velquo::shell
