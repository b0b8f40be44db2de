#pragma once

#include <string>
#include <vector>

#include "game/game.h"
#include "runtime/runtime.h"
#include "scene/form.h"

namespace velquo::view {

// What a screen reader can read of the scene at one moment: the buttons that are shown and
// every shown label with text (the speed words, the comments, "ざんねん", the thank-you...), in
// the layout's TabIndex order, a blinking comment as one text that shows, not one that comes
// and goes (game::blinking); the speed box the meter chose, which stands out in red; and
// the result once a Go has landed. Hidden buttons (Go1, Go2, and the others while hidden)
// and the never-shown text box are left out.
struct Readout {
    std::vector<const scene::Control*> parts;
    int chosenSpeedBox = -1;
    game::Outcome outcome = game::Outcome::NotYet;

    bool operator==(const Readout&) const = default;
};

Readout readout(const runtime::Runtime& runtime);

// A caption as it reads: the full-width spaces that place its words in the box, and any other
// run of spaces, are a single pause between them.
std::string readableCaption(const std::string& caption);

// The speed box a screen reader marks selectable, and selected when the meter chose it.
bool isSpeedBox(const scene::Control& label);

// Whether a screen reader speaks `label` of itself as it shows, as it speaks the speed the
// meter chose and the result: the comment beside the face, which says something of this game
// and goes again. The other texts stay, to be read when the player asks ("ざんねん" says
// again what the result has said).
bool speaksAsItShows(const scene::Control& label);

// The words of the speed the meter chose, as a screen reader says them; empty before the meter
// has chosen.
std::string chosenSpeedWords(const scene::Form& form);

}  // namespace velquo::view
