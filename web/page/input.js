// The player's input: every pointer and key event handed to the core with its moment, and the
// keys that move the focus, as the game decides.
import { session, scene, canvas } from "./session.js";
import { clock, caughtUp, awaitLift, liftCame } from "./time.js";

// Every input event is handed to the core with its own moment, which holds it on the game's
// time line and hands it on after every tick due by then: a press meets the buttons, the
// focus and the held keys as they were when the player made it, however late the page's
// thread got to it. So the page routes each press itself, by the game at that moment, rather
// than leaving it to the browser's rule for a button as it is now (a disabled Go takes no
// click even when it was enabled at the press).

// A pointer's press already placed at its lift: the browser's own click that follows is not
// a press of its own.
let liftPlaced = false;

export function wireButton(b, index) {
  // The browser's own moves of the focus (Tab into the page from outside it, a screen
  // reader's) tell the core which button holds it.
  b.addEventListener("focus", () => session.game?.take(index));
  // A click with no pointer's lift before it: a screen reader's press.
  b.addEventListener("click", (e) => {
    if (liftPlaced) {
      liftPlaced = false;
      return;
    }
    session.game.press(index, clock.at(e.timeStamp));
    caughtUp();
  });
}

// The primary pointer, whatever it is (mouse, pen or finger) and wherever it lands: the core
// finds the button under it as the game then was.
document.addEventListener("pointerdown", (e) => {
  if (!session.game || !e.isPrimary || e.button !== 0) return;
  liftPlaced = false;
  session.game.pointer(true, e.clientX, e.clientY, clock.at(e.timeStamp));
  awaitLift();
  caughtUp();
}, { capture: true });
document.addEventListener("pointerup", (e) => {
  if (!session.game || !e.isPrimary || e.button !== 0) return;
  liftCame();
  liftPlaced = true;
  session.game.pointer(false, e.clientX, e.clientY, clock.at(e.timeStamp));
  caughtUp();
}, { capture: true });
document.addEventListener("pointercancel", (e) => {
  if (!session.game || !e.isPrimary) return;
  liftCame();
  session.game.pointerCancelled();
  caughtUp();
}, { capture: true });

const focusArrows = { ArrowLeft: "Left", ArrowRight: "Right", ArrowUp: "Up", ArrowDown: "Down" };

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
  if (key && game.focusKey(session.core.FocusKey[key], clock.at(e.timeStamp))) e.preventDefault();
});
// A press on the scene's background, a label or a picture does nothing, and leaves the focus
// where it is.
canvas.addEventListener("pointerdown", (e) => e.preventDefault());
// A long press of a finger on the scene opens no menu.
scene.addEventListener("contextmenu", (e) => e.preventDefault());
scene.addEventListener("mousedown", (e) => {
  if (!(e.target instanceof HTMLButtonElement)) e.preventDefault();
});
