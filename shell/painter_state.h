#pragma once

#include <QPainter>

namespace velquo::shell {

// Keeps what a drawing step changes on the painter (clip, pen, brush, transform, hints) to
// that step: saves the state now and restores it when the scope ends, on every way out.
class PainterState {
  public:
    explicit PainterState(QPainter& p) : p_(p) { p_.save(); }
    ~PainterState() { p_.restore(); }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

  private:
    QPainter& p_;
};

}  // namespace velquo::shell
