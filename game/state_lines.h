#pragma once

#include <string>

#include "game/game.h"
#include "runtime/runtime.h"

namespace velquo::game {

// The game's state as the rules leave it, one field a line ("Hero.top=3495",
// "Kome(3).visible=1", "Timer2.running=1", "lapStep=1"), every control in stacking order and
// then the form's two variables. Two front ends that play the same presses at the same moments
// must give the same lines. A picture is named by the first control holding the same one, as
// pictures are told apart by identity alone; an AutoSize label's size is left out, as each
// front end fits it to its own faces.
std::string stateLines(const runtime::Runtime& runtime, const Game& game);

}  // namespace velquo::game
