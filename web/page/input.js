// The player's input: each press handed to the core with the moment of its input event, and
// the keys that move the focus, as the game decides.
import { session, scene, canvas } from "./session.js";
import { clock, caughtUp, awaitClick, clickCame, tapLimit, clickDelay } from "./time.js";

// The moment of the input event that is completing a press: a click fires after the key or
// button release that made it, and the press belongs at the release.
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

// A press completes at the release of the key or mouse button that made it.
for (const type of ["pointerup", "keyup", "keydown"]) {
  document.addEventListener(type, (e) => {
    pressMoment = e.timeStamp;
  }, { capture: true });
}
// A button's Space clicks at the key's release: a release with Ctrl, Alt or Meta held presses
// nothing either.
document.addEventListener("keyup", (e) => {
  if (session.game && e.key === " " && (e.altKey || e.ctrlKey || e.metaKey)) e.preventDefault();
});
document.addEventListener("keydown", (e) => {
  const game = session.game;
  if (!game) return;
  // A held key repeats; one press of the player's is one click, never more.
  if (e.repeat && (e.key === " " || e.key === "Enter")) {
    e.preventDefault();
    return;
  }
  if (e.altKey || e.ctrlKey || e.metaKey) {
    // With Ctrl, Alt or Meta held, Space and Enter are a shortcut of the browser's or the
    // player's own, never a press of the game's button, as in the window; Shift, which
    // changes neither key, does not count.
    if (e.key === " " || e.key === "Enter") e.preventDefault();
    return;
  }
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
