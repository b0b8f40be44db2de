#pragma once

#include <QAccessibleWidget>
#include <string>
#include <vector>

#include "game/game.h"
#include "scene/control.h"

namespace velquo::shell {

class GameWindow;

// Makes Qt ask for the game's own accessible interface of every game window. Call once.
void installSceneAccessibility();

// The window as a screen reader finds it. The painted scene has no widgets of its own, so
// the window lists what a player can read in it: the buttons that are shown, every shown
// label with text (the speed words, the comments, "ざんねん", the thank-you...) as a text,
// in the layout's TabIndex order, and, once a Go has landed, its result as a notification.
// Hidden buttons (Go1, Go2 and the others while hidden) and the never-shown text box are
// left out.
class WindowAccessible final : public QAccessibleWidget {
  public:
    explicit WindowAccessible(GameWindow* window);

    // The client area where the screen shows it.
    QRect rect() const override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // After every event: tells the screen reader which texts have come and gone, the speed
    // the meter chose and, when a Go lands, the result.
    void announceChanges();

  private:
    std::vector<QAccessibleInterface*> children() const;
    GameWindow* gameWindow() const;

    std::vector<QAccessibleInterface*> announced_;
    int chosenBox_ = -1;
};

// A caption as it reads: the full-width spaces that place its words in the box are a single
// pause between them.
QString readableCaption(const std::string& caption);

// What a screen reader says a button does beyond its caption; empty where the caption says
// it all.
QString buttonDescription(const scene::Control& button);

// The words a screen reader says for the result of a game.
QString outcomeWords(game::Outcome outcome);

}  // namespace velquo::shell
