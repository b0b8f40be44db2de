#pragma once

#include <vector>

#include "scene/form.h"

namespace velquo::scene {

enum class FocusStep { Next, Previous };

// Where Tab goes past the last button (and Shift+Tab before the first): a window's focus
// goes round its buttons; a web page's leaves the page, as on every page.
enum class PastTheEnd { WrapRound, Leave };

// Which button holds the keyboard focus, and where the focus goes as the game changes the
// buttons. A button can hold it only while it is visible and enabled. When a handler takes
// the focused button away (Stop disabling itself, Go hidden at the end of the drop) the
// focus rests on no button, so a second press of Space or Enter does nothing; when the game
// switches a button on while no button holds the focus, that button takes it, which is how
// Go is ready for Space once the lap starts.
class FocusRing {
  public:
    // The focus starts on the first button in TabIndex order that can take it.
    explicit FocusRing(Form& form);

    Control* holder() const { return holder_; }

    // Tab and Shift+Tab: on to the next (or previous) button that can take the focus, from
    // the holder or, when no button holds it, from the start. False when the focus left:
    // no button holds it then.
    bool step(FocusStep direction, PastTheEnd pastTheEnd = PastTheEnd::WrapRound);

    // The player pressed `button` with the mouse; a button that cannot take the focus
    // leaves it where it is.
    void take(Control& button);

    // After every event: drops the focus from a button that can no longer hold it, and
    // gives it to a button switched on meanwhile if no button holds it.
    void settle();

  private:
    static bool canHold(const Control& c) { return c.visible && c.enabled; }

    std::vector<Control*> order_;   // the buttons, in TabIndex order
    std::vector<bool> wasEnabled_;  // each button's Enabled at the last settle
    Control* holder_ = nullptr;
};

}  // namespace velquo::scene
