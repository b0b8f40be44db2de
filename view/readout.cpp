/*
 * Turns the form's controls into what a screen reader is told: readout() gathers the parts that
 * show into one value that can be compared with the last, and the caption helpers turn a control's
 * text into words to speak. Everything is worked out afresh from the form at each call.
 */
#include "view/readout.h"

#include <algorithm>

namespace velquo::view {

using scene::Control;
using scene::Kind;

Readout readout(const runtime::Runtime& runtime) {
    const scene::Form& form = runtime.form();
    Readout now;
    for (const Control& c : form.controls()) {
        const bool shownButton = c.kind == Kind::CommandButton && c.visible;
        const bool shownText = c.kind == Kind::Label && !c.caption.empty() &&
                               (c.visible || game::blinking(runtime, c));
        // The parts point at the form's own controls, so a Readout must not be used after its form
        // is gone.
        if (shownButton || shownText)
            now.parts.push_back(&c);
    }
    std::stable_sort(now.parts.begin(), now.parts.end(),
                     [](const Control* a, const Control* b) { return a->tabIndex < b->tabIndex; });
    now.chosenSpeedBox = game::chosenSpeedBox(form);
    now.outcome = game::outcome(form);
    return now;
}

std::string readableCaption(const std::string& caption) {
    static constexpr std::string_view kFullWidthSpace = "\u3000";
    std::string words;
    bool pause = false;
    for (std::size_t i = 0; i < caption.size();) {
        // Near the end of the caption fewer bytes are left to compare, which simply counts as no
        // match.
        const bool space = caption.compare(i, kFullWidthSpace.size(), kFullWidthSpace) == 0;
        const bool blank = space || caption[i] == ' ' || caption[i] == '\t' || caption[i] == '\n' ||
                           caption[i] == '\r';
        if (blank) {
            pause = true;
            i += space ? kFullWidthSpace.size() : 1;
            continue;
        }
        // The space waits for the next word, so blanks at either end vanish: "  a   b " becomes "a
        // b".
        if (pause && !words.empty())
            words += ' ';
        pause = false;
        words += caption[i++];
    }
    return words;
}

bool isSpeedBox(const Control& label) {
    return label.name == "Soku";
}

bool speaksAsItShows(const Control& label) {
    return game::isComment(label);
}

std::string chosenSpeedWords(const scene::Form& form) {
    const int chosen = game::chosenSpeedBox(form);
    return chosen < 0 ? std::string() : readableCaption(form.array("Soku")[chosen].caption);
}

}  // namespace velquo::view
