#pragma once

#include <QObject>
#include <map>

namespace velquo::shell {

// One physical press of Space or Enter is at most one click. The desktop repeats a held key
// as release and press pairs; Qt marks them as repeats only when it sees both at once, so a
// busy machine can pass one on as a fresh press. A press at the very moment of the same
// key's last release is such a repeat, marked or not, and goes nowhere: not to the button
// that holds the focus, nor to the next game's window.
class HeldKeys final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::map<int, quint64> lastRelease_;  // key -> timestamp of its last release
};

}  // namespace velquo::shell
