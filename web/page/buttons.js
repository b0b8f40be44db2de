// The scene's real HTML buttons, kept in step with the core's, and what a screen reader
// reads: the texts shown, the result, the page's end.
import {
  session, stage, scene, labelList, resultLine, buttonLayer,
} from "./session.js";
import { cssColour, markDirty, boldStrokeFor } from "./painting.js";
import { wholeColour, shownOver, cssRgb } from "./colours.js";
import { stopTicks } from "./time.js";
import { wireButton } from "./input.js";

// The captions in the engine's own button colours, made whole: ButtonText, and when disabled
// GrayText as it shows on the engine's button face.
const root = document.documentElement.style;
root.setProperty("--caption", cssRgb(wholeColour("ButtonText")));
root.setProperty("--caption-disabled", cssRgb(shownOver("GrayText", wholeColour("ButtonFace"))));

const buttons = new Map(); // stored index of the control -> <button>
const boxes = new Map(); // stored index of the control -> its box in the scene's pixels
let reachPending = false; // a button moved, or was shown or hidden
// CSS pixels to a pixel of the scene's design.
let cssScale = 1;

// A finger covers more than a small button's face, so on a touch screen each button also
// takes the presses around its face: out to 44 CSS pixels each way (the size touch
// guidelines ask for) where the scene leaves room, never nearer another shown button than
// halfway to it, so no press can reach two.
const touchTarget = 44;
function reachOut() {
  const shown = [...buttons].filter(([, b]) => !b.hidden).map(([index]) => boxes.get(index));
  const wanted = touchTarget / cssScale;
  for (const [index, b] of buttons) {
    const box = boxes.get(index);
    if (!box) continue;
    let room = Infinity;
    for (const other of shown) {
      if (other === box) continue;
      const dx = Math.max(other.left - box.right, box.left - other.right);
      const dy = Math.max(other.top - box.bottom, box.top - other.bottom);
      room = Math.min(room, Math.max(dx, dy) / 2);
    }
    const reach = (size) => `${Math.max(0, Math.min(room, (wanted - size) / 2))}`;
    const x = reach(box.right - box.left);
    const y = reach(box.bottom - box.top);
    if (b.style.getPropertyValue("--reach-x") !== x) b.style.setProperty("--reach-x", x);
    if (b.style.getPropertyValue("--reach-y") !== y) b.style.setProperty("--reach-y", y);
  }
}

// The buttons laid out in the scene's pixels and scaled with it, `scale` CSS pixels to one.
export function scaleButtons(scale) {
  cssScale = scale;
  buttonLayer.style.width = `${session.sceneWidth}px`;
  buttonLayer.style.height = `${session.sceneHeight}px`;
  buttonLayer.style.transform = `scale(${scale})`;
  reachOut();
}

// What the core calls for its buttons and its screen reader's texts, through its EM_JS
// functions.
export const sceneElements = {
  openScene(caption) {
    document.title = caption;
    scene.setAttribute("aria-label", caption);
    for (const b of buttons.values()) b.remove();
    buttons.clear();
    boxes.clear();
    labelList.replaceChildren();
    resultLine.textContent = "";
    markDirty();
  },
  // Called in TabIndex order, so the document order is the focus order.
  // A bold caption is thickened by the game's own stroke, `boldStroke` scene pixels wide.
  addButton(index, name, caption, description, font, stacking, boldStroke) {
    const b = document.createElement("button");
    b.type = "button";
    b.id = name;
    b.textContent = caption;
    if (description) b.setAttribute("aria-description", description);
    b.style.font = font;
    b.style.zIndex = stacking;
    if (boldStroke > 0) b.style.setProperty("-webkit-text-stroke-width", `${boldStrokeFor(font, boldStroke)}px`);
    b.hidden = true;
    wireButton(b, index);
    buttonLayer.append(b);
    buttons.set(index, b);
  },
  // The button's place, state and face, and its focus mark as the core draws it: a ring
  // `markInset` scene pixels inside the face, `markWidth` wide, in `markColour`.
  syncButton(index, left, top, width, height, visible, enabled, face, markInset, markWidth,
    markColour) {
    const b = buttons.get(index);
    const s = b.style;
    const px = (n) => `${n}px`;
    if (s.left !== px(left)) s.left = px(left);
    if (s.top !== px(top)) s.top = px(top);
    if (s.width !== px(width)) s.width = px(width);
    if (s.height !== px(height)) s.height = px(height);
    const box = boxes.get(index);
    const moved = !box || box.left !== left || box.top !== top ||
      box.right !== left + width || box.bottom !== top + height;
    if (moved) boxes.set(index, { left, top, right: left + width, bottom: top + height });
    if (moved || b.hidden !== !visible) reachPending = true;
    const faceCss = cssColour(face);
    if (b.dataset.face !== faceCss) {
      b.dataset.face = faceCss;
      s.backgroundColor = faceCss;
      s.borderColor = faceCss;
    }
    const mark = [px(markInset), px(markWidth), cssColour(markColour)];
    if (b.dataset.mark !== mark.join(" ")) {
      b.dataset.mark = mark.join(" ");
      s.setProperty("--mark-inset", mark[0]);
      s.setProperty("--mark-width", mark[1]);
      s.setProperty("--mark-colour", mark[2]);
    }
    // The core's booleans arrive as 0 and 1.
    if (b.hidden !== !visible) b.hidden = !visible;
    if (b.disabled !== !enabled) b.disabled = !enabled;
  },
  // The shown button at the viewport's point (x, y) as the page lays it out now (a touch
  // screen's button with the taps around its face); -1 for none.
  buttonAt(x, y) {
    const at = document.elementFromPoint(x, y)?.closest("#buttons button");
    for (const [index, b] of buttons) if (b === at) return index;
    return -1;
  },
  // A held Space draws the button it presses sunken, as a mouse press does.
  pressed(index, down) {
    buttons.get(index).classList.toggle("pressed", down);
  },
  focus(index) {
    const b = buttons.get(index);
    if (b) {
      if (document.activeElement !== b) b.focus({ preventScroll: true });
    } else if (buttonLayer.contains(document.activeElement) ||
      (document.activeElement === document.body && document.hasFocus())) {
      // No button holds the focus: it rests on the scene rather than the page's body, so a
      // screen reader stays in the game, and Space and Enter do nothing.
      scene.focus({ preventScroll: true });
    }
  },
  // The texts a screen reader can read, one a line as they read, after a mark of what each
  // is. The speed boxes read as a list of options, the chosen one selected.
  labels(captions) {
    const parts = [];
    let speeds = null;
    for (const line of captions === "" ? [] : captions.split("\n")) {
      const p = document.createElement("p");
      p.textContent = line.slice(1);
      if (line[0] === "-") {
        speeds = null;
        parts.push(p);
        continue;
      }
      if (!speeds) {
        speeds = document.createElement("div");
        speeds.setAttribute("role", "listbox");
        speeds.setAttribute("aria-label", "速度");
        speeds.setAttribute("aria-readonly", "true");
        parts.push(speeds);
      }
      p.setAttribute("role", "option");
      p.setAttribute("aria-selected", line[0] === "*" ? "true" : "false");
      speeds.append(p);
    }
    labelList.replaceChildren(...parts);
  },
  // The result of the game, announced when a Go lands.
  result(words) {
    resultLine.textContent = words;
  },
  invalidate() {
    if (reachPending) {
      reachPending = false;
      reachOut();
    }
    markDirty();
  },
  // The last form is gone: the page says that the game has ended, as an alert a screen reader
  // announces, and how to play again, which takes the focus.
  ended() {
    stopTicks();
    session.game = null;
    scene.remove();
    document.title = "Velquo";
    const line = document.createElement("p");
    line.id = "ended";
    line.className = "notice";
    line.setAttribute("role", "alert");
    stage.append(line);
    const again = document.createElement("a");
    again.href = location.pathname;
    again.textContent = "もう一度遊ぶ";
    line.append("ゲームは終わりました。", again);
    again.focus();
  },
};
