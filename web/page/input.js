// The player's input: each press handed to the core with the moment of its input event, and
// the keys that move the focus, as the game decides.
import { session, scene, canvas } from "./session.js";
import { clock, caughtUp, awaitClick, clickCame, tapLimit, clickDelay } from "./time.js";

// The moment of the pointer release that is completing a press: a click fires after it, and
// the press belongs at the release.
let pressMoment = null;

// A button of the page's, `index` the stored index of its control, pressed by pointer, key or
// screen reader.
export function wireButton(b, index) {
  b.addEventListener("pointerdown", (e) => {
    if (e.button !== 0) return;
    session.game.take(index);
    awaitClick(tapLimit);
  });
  // The browser's own moves of the focus (Tab into the page from outside it, a screen
  // reader's) tell the core which button holds it.
  b.addEventListener("focus", () => session.game?.take(index));
  b.addEventListener("pointerup", (e) => {
    if (e.isPrimary) awaitClick(clickDelay);
  });
  b.addEventListener("click", (e) => {
    clickCame();
    const at = clock.at(pressMoment ?? e.timeStamp);
    pressMoment = null;
    session.game.press(index, at);
    caughtUp();
  });
}

const focusArrows = { ArrowLeft: "Left", ArrowRight: "Right", ArrowUp: "Up", ArrowDown: "Down" };

// A press completes at the release of the pointer that made it.
document.addEventListener("pointerup", (e) => {
  pressMoment = e.timeStamp;
}, { capture: true });
// Space, Enter and the modifiers go to the game's key rule, which the window follows too: the
// browser's own press of a button by key never happens, so no rule of the browser's decides. A
// modifier held with a key shows in the event's flags even when it went down before the page
// had the keyboard.
const ruleKeys = { " ": "Space", Enter: "Enter", Control: "Ctrl", Alt: "Alt", AltGraph: "Alt",
  Meta: "Meta" };
for (const type of ["keydown", "keyup"]) {
  document.addEventListener(type, (e) => {
    const key = ruleKeys[e.key];
    if (!session.game || !key) return;
    if (key === "Space" || key === "Enter") e.preventDefault();
    session.game.key(session.core.Key[key], type === "keydown", e.ctrlKey || e.altKey || e.metaKey,
      e.repeat, clock.at(e.timeStamp));
    caughtUp();
  });
}
// Keys pressed and released in another window or tab are not the game's.
window.addEventListener("blur", () => session.game?.keyboardLost());
document.addEventListener("keydown", (e) => {
  const game = session.game;
  if (!game || e.altKey || e.ctrlKey || e.metaKey) return;
  // The keys that move the focus, as the game decides. One it does not take keeps its meaning
  // for the page: past the last button (or before the first) Tab takes the focus out of the
  // page, as on any page, and an arrow with no button focused scrolls.
  const key = e.key === "Tab" ? (e.shiftKey ? "ShiftTab" : "Tab") : focusArrows[e.key];
  if (key && game.focusKey(session.core.FocusKey[key])) e.preventDefault();
});
// A press on the scene's background, a label or a picture does nothing, and leaves the focus
// where it is.
canvas.addEventListener("pointerdown", (e) => e.preventDefault());
// A long press of a finger on the scene opens no menu.
scene.addEventListener("contextmenu", (e) => e.preventDefault());
scene.addEventListener("mousedown", (e) => {
  if (!(e.target instanceof HTMLButtonElement)) e.preventDefault();
});
