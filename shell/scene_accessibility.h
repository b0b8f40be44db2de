#pragma once

#include <QAccessibleWidget>
#include <string>
#include <vector>

#include "game/game.h"
#include "scene/control.h"
#include "view/readout.h"

namespace velquo::shell {

class GameWindow;

// Makes Qt ask for the game's own accessible interface of every game window, and tell a screen
// reader of the focus only where a button holds it. Call once.
void installSceneAccessibility();

// The window as a screen reader finds it. The painted scene has no widgets of its own, so
// the window lists what the view says a player can read in it (view::Readout): the shown
// buttons, every shown label with text as a text (the comment as a notification, which a
// screen reader speaks as it shows), and, as notifications too, the speed the meter chose
// once it has, and the result once a Go has landed.
class WindowAccessible final : public QAccessibleWidget {
  public:
    explicit WindowAccessible(GameWindow* window);

    // The client area where the screen shows it.
    QRect rect() const override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // Tells the screen reader which texts have come and gone since it was last told, the speed
    // the meter chose and, when a Go lands, the result: what `readout` holds now.
    void announceChanges(const view::Readout& readout);

  private:
    std::vector<QAccessibleInterface*> children() const;
    // The parts of the window that `readout` names.
    std::vector<QAccessibleInterface*> parts(const view::Readout& readout) const;
    GameWindow* gameWindow() const;

    std::vector<QAccessibleInterface*> announced_;
    int chosenBox_ = -1;
};

// A caption as it reads (view::readableCaption).
QString readableCaption(const std::string& caption);

// What a screen reader says a button does beyond its caption; empty where the caption says
// it all.
QString buttonDescription(const scene::Control& button);

// The words a screen reader says for the result of a game.
QString outcomeWords(game::Outcome outcome);

}  // namespace velquo::shell
