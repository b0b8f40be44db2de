// The page's time: the clock the game's time line runs on, the timer that delivers its ticks,
// and the pause while the page is hidden. The core keeps the time line; this only tells it
// what time it is.
import { session } from "./session.js";
import { paintChanges } from "./painting.js";

// The page's time source: performance.now(), the clock every input event is stamped on. A
// test can step it by hand instead: a page that finds `velquoStepClock` set when it starts
// (a test's init script sets it) has a clock that stands at 0 and moves only through
// `velquoClock.step(ms)`, and every press happens at the moment that clock stands at.
export const stepped = globalThis.velquoStepClock === true;
let steppedNow = 0;
export const clock = stepped
  ? { now: () => steppedNow, at: () => steppedNow }
  : { now: () => performance.now(), at: (stamp) => stamp };

let tickTimer = 0;

// Ticks are delivered on a timer at their due moments; the core catches up every late tick
// at its own due time. A hidden page arms none: its time line stands still. A stepped clock
// delivers them as the test steps it.
function armTickTimer() {
  clearTimeout(tickTimer);
  const game = session.game;
  if (!game || stepped) return;
  const wait = game.msToNextTick();
  if (wait < 0) return;
  const dueAt = performance.now() + wait;
  tickTimer = setTimeout(() => {
    if (!session.game) return;
    // A timer this late means the page's thread was held, and a press made meanwhile may
    // still be on its way from the browser's compositor (a finger's is), not yet pending: it
    // is given a moment to arrive and go first, at its own moment.
    if (performance.now() - dueAt > kHeldMs) {
      tickTimer = setTimeout(() => {
        if (!session.game) return;
        advance();
        caughtUp();
      }, kInFlightMs);
      return;
    }
    advance();
    caughtUp();
  }, wait);
}
const kHeldMs = 50;
const kInFlightMs = 30;

export function stopTicks() {
  clearTimeout(tickTimer);
}

// After every call that lets the core deliver events: the scene is painted at once where it
// changed, once however many events came before, in the same task (a tick costs the page one
// task, not two), and the timer is armed for the next tick.
export function caughtUp() {
  paintChanges();
  armTickTimer();
}

// Delivers the ticks due by now, unless an input still waits in the browser's queue: its
// moment may lie before ticks that came due while the page was busy, and it goes first.
function advance() {
  if (liftAwaited || navigator.scheduling?.isInputPending?.()) return;
  session.game.advance();
}

// A busy page's queued lift does not always show as pending input, so from a pointer's going
// down the ticks wait for its lift, as long as a tap lasts; a longer press lets them go on,
// and its lift comes after them.
const tapLimit = 250;
let liftAwaited = 0;
export function awaitLift() {
  clearTimeout(liftAwaited);
  liftAwaited = setTimeout(() => {
    liftAwaited = 0;
    if (!session.game) return;
    advance();
    caughtUp();
  }, tapLimit);
}

// The awaited lift has come.
export function liftCame() {
  clearTimeout(liftAwaited);
  liftAwaited = 0;
}

// The player cannot see a hidden page (another tab, a minimised window, a phone's screen
// off), so its game waits for them: the time line stands still from the moment the page is
// hidden and goes on from there when it is shown, every timer keeping its phase. A frozen
// page is paused the same way. A page that stays in sight while its window has lost the focus
// plays on, as the desktop window does: the player still sees it, a mouse or touch press
// reaches it at once, and a stall meanwhile is caught up tick by tick.
export function followVisibility() {
  const game = session.game;
  if (!game) return;
  if (document.hidden) {
    game.hide();
    stopTicks();
  } else {
    game.show();
    caughtUp();
  }
}
document.addEventListener("visibilitychange", followVisibility);
document.addEventListener("freeze", () => session.game?.hide());
document.addEventListener("resume", followVisibility);

if (stepped) {
  globalThis.velquoClock = {
    now: () => steppedNow,
    // Moves the page's time on by `ms`, stopping at every tick due on the way so that each is
    // delivered alone at its moment, as the timer of a page never late does; then paints the
    // scene as it stands.
    step(ms) {
      const end = steppedNow + ms;
      let game;
      for (let wait; (game = session.game) && (wait = game.msToNextTick()) >= 0 &&
        steppedNow + wait <= end;) {
        steppedNow += wait;
        if (game.advance() === 0) throw new Error(`no tick came due at ${steppedNow} ms`);
      }
      steppedNow = end;
      session.game?.advance();
      paintChanges();
    },
    // The game's state, one field a line, as the core's own tests trace it.
    state: () => session.played.state(),
  };
}
