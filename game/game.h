#pragma once

#include <cstdint>
#include <vector>

#include "game/desktop.h"
#include "runtime/runtime.h"

namespace velquo::game {

// The form object's game: its two variables, which outlive every load, and the handlers bound
// to the form's timers and buttons. The handlers only set properties and switch timers; the
// game's phase lives in which timers run and in the controls.
class Game {
  public:
    Game(runtime::Runtime& runtime, const Desktop& desktop, OpenAddress openAddress);

    // The 17 (control, event) bindings the runtime delivers to.
    std::vector<runtime::Binding> bindings();

    std::int32_t meterStep = 0;  // meter ticks since program start; never reset
    std::int32_t lapStep = 0;    // lap ticks; 1 after "もう一回"

    // Power meter and Stop.
    void meterTick();      // Timer1
    void stopBlinkTick();  // Timer10
    void stopClick();      // Stopu
    // Speed class and start position.
    void choiceTick();        // Timer3
    void choiceEndTick();     // Timer4
    void commentBlinkTick();  // Timer7
    void commentEndTick();    // Timer8
    // CO2 lap, Go and the jump.
    void lapTick();      // Timer2
    void goBlinkTick();  // Timer11
    void goClick();      // Go
    void heroTick();     // Timer5
    // Ending and the closing buttons.
    void dropTick();           // Timer6
    void scrollTick();         // Timer9
    void endingPictureTick();  // Timer12
    void againClick();         // St
    void endClick();           // En
    void homePageClick();      // Command1

  private:
    scene::Form& form() { return rt_.form(); }
    void enable(const char* timer) { rt_.setEnabled(timer, true); }
    void disable(const char* timer) { rt_.setEnabled(timer, false); }
    void paintTrack(scene::Colour colour);

    runtime::Runtime& rt_;
    const Desktop& desktop_;
    OpenAddress openAddress_;
};

// What a player who cannot see the window needs to be told, read off the scene the handlers
// leave behind.
enum class Outcome { NotYet, Caught, Missed };
// What the last Go came to, from its landing until the next load.
Outcome outcome(const scene::Form& form);
// The speed box Soku(i) the stopped meter chose, or -1 until it has chosen.
int chosenSpeedBox(const scene::Form& form);
// The words a screen reader says for the result of a game, in every front end; empty while
// there is none.
const char* outcomeWords(Outcome outcome);
// What a screen reader says a button does beyond its caption; empty where the caption says
// it all.
const char* buttonDescription(const scene::Control& button);
// Whether `label` is the comment of one of the three faces, Kome(0..2): ざんねん is none.
bool isComment(const scene::Control& label);
// Whether `label` is a comment in the middle of its blinking: shown to a player who cannot
// see it from its first blink to the end, since the blinking itself says nothing.
bool blinking(const runtime::Runtime& runtime, const scene::Control& label);

}  // namespace velquo::game
