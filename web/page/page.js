"use strict";

// The page's shell: draws the scene that the game's core (velquo.wasm) paints through it,
// keeps the real HTML buttons in step with the scene's, and hands the core every press with
// the moment of its input event. The core keeps the game's time line; this file only tells
// it what time it is.
(() => {
  // The scene's design size in CSS pixels, as the core gives it.
  let sceneWidth = 0;
  let sceneHeight = 0;
  const stage = document.getElementById("stage");
  const scene = document.getElementById("scene");
  const canvas = document.getElementById("canvas");
  const labelList = document.getElementById("labels");
  const resultLine = document.getElementById("result");
  const buttonLayer = document.getElementById("buttons");
  const sceneContext = canvas.getContext("2d", { alpha: false });
  // The scene's ground, kept drawn apart (the core's painter says what lies in it).
  const groundContext = document.createElement("canvas").getContext("2d", { alpha: false });
  let ctx = sceneContext;
  const measuring = document.createElement("canvas").getContext("2d");

  // The page's time source, which the game's time line runs on: performance.now(), the clock
  // every input event is stamped on. A test can step it by hand instead: a page that finds
  // `velquoStepClock` set when it starts (a test's init script sets it) has a clock that
  // stands at 0 and moves only through `velquoClock.step(ms)`, and every press happens at
  // the moment that clock stands at.
  const stepped = globalThis.velquoStepClock === true;
  let steppedNow = 0;
  const clock = stepped
    ? { now: () => steppedNow, at: () => steppedNow }
    : { now: () => performance.now(), at: (stamp) => stamp };

  let core = null; // the WebAssembly module
  let game = null;
  // The game a stepped page plays, kept after its last form is gone, so that its test can
  // still read what it came to.
  let played = null;
  // Device pixels to a pixel of the scene's design, and CSS pixels to one.
  let deviceScale = 0;
  let cssScale = 1;
  // Something changed since the last paint; and whether the canvas was cleared, so the
  // whole scene must be painted rather than only what changed.
  let dirty = true;
  let cleared = true;
  let firstFramePainted = false;
  let reachPending = false; // a button moved, or was shown or hidden
  let tickTimer = 0;
  // The moment of the pointer release that is completing a press: a click fires after it,
  // and the press belongs at the release.
  let pressMoment = null;
  const buttons = new Map(); // stored index of the control -> <button>
  const boxes = new Map(); // stored index of the control -> its box in the scene's pixels
  const pictures = new Map(); // picture handle -> its pixels, and its copies scaled to boxes

  // Colours as the core writes them in CSS; a system colour resolves to the browser's own.
  const colourCache = new Map();
  function cssColour(colour) {
    let css = colourCache.get(colour);
    if (css !== undefined) return css;
    css = core.cssColour(colour);
    if (!css.startsWith("rgb(")) {
      const probe = document.createElement("span");
      probe.style.color = css;
      document.body.append(probe);
      css = getComputedStyle(probe).color;
      probe.remove();
    }
    colourCache.set(colour, css);
    return css;
  }

  function fontMetrics(font) {
    measuring.font = font;
    return measuring.measureText("");
  }

  // What the core calls, through its EM_JS functions.
  const page = {
    now: clock.now,
    clear(colour) {
      ctx.fillStyle = cssColour(colour);
      ctx.fillRect(0, 0, canvas.width, canvas.height);
    },
    target(ground) {
      ctx = ground ? groundContext : sceneContext;
      const g = groundContext.canvas;
      if (ground && (g.width !== canvas.width || g.height !== canvas.height)) {
        g.width = canvas.width;
        g.height = canvas.height;
      }
    },
    // A box of the ground copied onto the scene, pixel for pixel; the whole of it for -1.
    copyGround(x, y, w, h) {
      if (w < 0) sceneContext.drawImage(groundContext.canvas, 0, 0);
      else sceneContext.drawImage(groundContext.canvas, x, y, w, h, x, y, w, h);
    },
    fillRect(x, y, w, h, colour) {
      ctx.fillStyle = cssColour(colour);
      ctx.fillRect(x, y, w, h);
    },
    fillDisc(cx, cy, r, colour) {
      ctx.beginPath();
      ctx.arc(cx, cy, r, 0, 2 * Math.PI);
      ctx.fillStyle = cssColour(colour);
      ctx.fill();
    },
    strokeCircle(cx, cy, r, lineWidth, colour) {
      ctx.beginPath();
      ctx.arc(cx, cy, r, 0, 2 * Math.PI);
      ctx.lineWidth = lineWidth;
      ctx.strokeStyle = cssColour(colour);
      ctx.stroke();
    },
    clip(x, y, w, h) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(x, y, w, h);
      ctx.clip();
    },
    unclip() {
      ctx.restore();
    },
    string(address, length) {
      const start = address >> 2;
      return String.fromCodePoint(...core.HEAPU32.subarray(start, start + length));
    },
    text(text, font, x, baseline, colour) {
      ctx.font = font;
      ctx.fillStyle = cssColour(colour);
      ctx.fillText(text, x, baseline);
    },
    measure(text, font) {
      measuring.font = font;
      return measuring.measureText(text).width;
    },
    ascent(font) {
      return fontMetrics(font).fontBoundingBoxAscent;
    },
    lineHeight(font) {
      const m = fontMetrics(font);
      return m.fontBoundingBoxAscent + m.fontBoundingBoxDescent;
    },
    // The pixels come as the canvas takes them, red, green, blue and alpha: one copy.
    addPicture(handle, width, height, address) {
      const pixels = new Uint8ClampedArray(core.HEAPU8.subarray(address, address + 4 * width * height));
      const image = new ImageData(pixels, width, height);
      const holder = document.createElement("canvas");
      holder.width = width;
      holder.height = height;
      holder.getContext("2d").putImageData(image, 0, 0);
      pictures.set(handle, { holder, scaled: new Map() });
    },
    forgetPictures() {
      pictures.clear();
    },
    picture(handle, x, y, w, h) {
      // Stretched to the box in each direction, once for each size of box, so that a frame
      // only copies it; the transparent pixels stay undrawn.
      const { holder, scaled } = pictures.get(handle);
      const size = `${w}x${h}`;
      let copy = scaled.get(size);
      if (!copy) {
        copy = document.createElement("canvas");
        copy.width = w;
        copy.height = h;
        const c = copy.getContext("2d");
        c.imageSmoothingEnabled = true;
        c.imageSmoothingQuality = "high";
        c.drawImage(holder, 0, 0, w, h);
        scaled.set(size, copy);
      }
      ctx.drawImage(copy, x, y);
    },

    openScene(caption) {
      document.title = caption;
      scene.setAttribute("aria-label", caption);
      for (const b of buttons.values()) b.remove();
      buttons.clear();
      boxes.clear();
      labelList.replaceChildren();
      resultLine.textContent = "";
      dirty = true;
    },
    // Called in TabIndex order, so the document order is the focus order.
    addButton(index, name, caption, description, font, stacking) {
      const b = document.createElement("button");
      b.type = "button";
      b.id = name;
      b.textContent = caption;
      if (description) b.setAttribute("aria-description", description);
      b.style.font = font;
      b.style.zIndex = stacking;
      b.hidden = true;
      b.addEventListener("pointerdown", (e) => {
        if (e.button !== 0) return;
        game.take(index);
        awaitClick(tapLimit);
      });
      // The browser's own moves of the focus (Tab into the page from outside it, a screen
      // reader's) tell the core which button holds it.
      b.addEventListener("focus", () => game?.take(index));
      b.addEventListener("pointerup", (e) => {
        if (e.isPrimary) awaitClick(clickDelay);
      });
      b.addEventListener("click", (e) => {
        clearTimeout(clickAwaited);
        clickAwaited = 0;
        const at = clock.at(pressMoment ?? e.timeStamp);
        pressMoment = null;
        game.press(index, at);
        caughtUp();
      });
      buttonLayer.append(b);
      buttons.set(index, b);
    },
    // A colour as the page shows it, 0x00BBGGRR: what the core judges a contrast against.
    shownColour(colour) {
      const [r, g, b] = cssColour(colour).match(/\d+/g).map(Number);
      return r | (g << 8) | (b << 16);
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
      dirty = true;
    },
    // The last form is gone: the page says that the game has ended, as an alert a screen
    // reader announces, and how to play again, which takes the focus.
    ended() {
      clearTimeout(tickTimer);
      game = null;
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

  // The scene fits the page's viewport whole, keeping its aspect: at its design size where
  // there is room, as the window shows it, and smaller on a phone, in a small window or at a
  // high browser zoom (which enlarges it as it enlarges any page, up to the viewport). The
  // canvas covers whole device pixels at a whole device pixel, and the core paints every
  // edge of the scene rounded to them, so the scene stays crisp at any size; the buttons
  // are laid out in the scene's pixels and scaled with it. True when the size changed.
  function fitScene() {
    const ratio = window.devicePixelRatio || 1;
    const root = document.documentElement;
    const room = Math.min(1, root.clientWidth / sceneWidth, root.clientHeight / sceneHeight);
    const scale = room * ratio;
    const width = Math.round(sceneWidth * scale);
    const height = Math.round(sceneHeight * scale);
    const left = Math.floor((root.clientWidth * ratio - width) / 2);
    const top = Math.floor((root.clientHeight * ratio - height) / 2);
    const place = `${left} ${top} ${width} ${height} ${ratio}`;
    if (scene.dataset.place === place) return false;
    scene.dataset.place = place;
    watchDensity();
    deviceScale = scale;
    cssScale = scale / ratio;
    scene.style.left = `${left / ratio}px`;
    scene.style.top = `${top / ratio}px`;
    scene.style.width = `${width / ratio}px`;
    scene.style.height = `${height / ratio}px`;
    buttonLayer.style.width = `${sceneWidth}px`;
    buttonLayer.style.height = `${sceneHeight}px`;
    buttonLayer.style.transform = `scale(${cssScale})`;
    // Setting a canvas's size clears it, even to the size it has.
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      cleared = true;
      dirty = true;
    }
    reachOut();
    return true;
  }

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

  // Ticks are delivered on a timer at their due moments; the core catches up every late tick
  // at its own due time. A hidden page arms none: its time line stands still. A stepped clock
  // delivers them as the test steps it.
  function armTickTimer() {
    clearTimeout(tickTimer);
    if (!game || stepped) return;
    const wait = game.msToNextTick();
    if (wait < 0) return;
    tickTimer = setTimeout(() => {
      if (!game) return;
      advance();
      caughtUp();
    }, wait);
  }

  // After every call that lets the core deliver events: the scene is painted at once where
  // it changed, once however many events came before, in the same task (a tick costs the
  // page one task, not two), and the timer is armed for the next tick.
  function caughtUp() {
    paintChanges();
    armTickTimer();
  }

  // Delivers the ticks due by now, unless a press still waits in the browser's queue: its
  // moment may lie before ticks that came due while the page was busy, and it goes first.
  function advance() {
    if (clickAwaited || navigator.scheduling?.isInputPending?.()) return;
    game.advance();
  }

  // A press is placed at the lift of the finger, pen or mouse button, and goes before every
  // tick due after it; but a busy page's queued lift does not show as pending input, and a
  // finger's tap becomes a click only once the browser has told it from a swipe, a task or
  // more after the lift. So from a pointer's going down on a button the ticks wait for its
  // click: as long as a tap lasts, and a moment after the lift; a longer press lets them go
  // on, and comes after them.
  const tapLimit = 250;
  const clickDelay = 100;
  let clickAwaited = 0;
  function awaitClick(ms) {
    clearTimeout(clickAwaited);
    clickAwaited = setTimeout(() => {
      clickAwaited = 0;
      if (!game) return;
      advance();
      caughtUp();
    }, ms);
  }

  function paintChanges() {
    if (!game) return;
    if (dirty) {
      dirty = false;
      // Each paint is a user-timing measure, which the browser's profiler and the benchmark
      // read; the page keeps none of them.
      const start = performance.now();
      if (cleared) game.paintWhole(deviceScale);
      else game.paint(deviceScale);
      cleared = false;
      performance.measure("velquo-paint", { start, end: performance.now() });
      performance.clearMeasures("velquo-paint");
      if (!firstFramePainted) {
        firstFramePainted = true;
        performance.mark("velquo-first-frame");
      }
    }
  }

  // The player cannot see a hidden page (another tab, a minimised window, a phone's screen
  // off), so its game waits for them: the time line stands still from the moment the page
  // is hidden and goes on from there when it is shown, every timer keeping its phase. A
  // frozen page is paused the same way. A page that stays in sight while its window has
  // lost the focus plays on, as the desktop window does: the player still sees it, a mouse
  // or touch press reaches it at once, and a stall meanwhile is caught up tick by tick.
  function followVisibility() {
    if (!game) return;
    if (document.hidden) {
      game.hide();
      clearTimeout(tickTimer);
    } else {
      game.show();
      caughtUp();
    }
  }
  document.addEventListener("visibilitychange", followVisibility);
  document.addEventListener("freeze", () => game?.hide());
  document.addEventListener("resume", followVisibility);

  if (stepped) {
    globalThis.velquoClock = {
      now: () => steppedNow,
      // Moves the page's time on by `ms`, stopping at every tick due on the way so that each
      // is delivered alone at its moment, as the timer of a page never late does; then paints
      // the scene as it stands.
      step(ms) {
        const end = steppedNow + ms;
        for (let wait; game && (wait = game.msToNextTick()) >= 0 && steppedNow + wait <= end;) {
          steppedNow += wait;
          if (game.advance() === 0) throw new Error(`no tick came due at ${steppedNow} ms`);
        }
        steppedNow = end;
        if (game) game.advance();
        paintChanges();
      },
      // The game's state, one field a line, as the core's own tests trace it.
      state: () => played.state(),
    };
  }

  const focusArrows = { ArrowLeft: "Left", ArrowRight: "Right", ArrowUp: "Up", ArrowDown: "Down" };

  // A press completes at the release of the pointer that made it.
  document.addEventListener("pointerup", (e) => {
    pressMoment = e.timeStamp;
  }, { capture: true });
  // Space, Enter and the modifiers go to the game's key rule, which the window follows too:
  // the browser's own press of a button by key never happens, so no rule of the browser's
  // decides. A modifier held with a key shows in the event's flags even when it went down
  // before the page had the keyboard.
  const ruleKeys = { " ": "Space", Enter: "Enter", Control: "Ctrl", Alt: "Alt", AltGraph: "Alt",
    Meta: "Meta" };
  for (const type of ["keydown", "keyup"]) {
    document.addEventListener(type, (e) => {
      const key = ruleKeys[e.key];
      if (!game || !key) return;
      if (key === "Space" || key === "Enter") e.preventDefault();
      game.key(core.Key[key], type === "keydown", e.ctrlKey || e.altKey || e.metaKey, e.repeat,
        clock.at(e.timeStamp));
      caughtUp();
    });
  }
  // Keys pressed and released in another window or tab are not the game's.
  window.addEventListener("blur", () => game?.keyboardLost());
  document.addEventListener("keydown", (e) => {
    if (!game || e.altKey || e.ctrlKey || e.metaKey) return;
    // The keys that move the focus, as the game decides. One it does not take keeps its
    // meaning for the page: past the last button (or before the first) Tab takes the focus out
    // of the page, as on any page, and an arrow with no button focused scrolls.
    const key = e.key === "Tab" ? (e.shiftKey ? "ShiftTab" : "Tab") : focusArrows[e.key];
    if (key && game.focusKey(core.FocusKey[key])) e.preventDefault();
  });
  // A press on the scene's background, a label or a picture does nothing, and leaves the
  // focus where it is.
  canvas.addEventListener("pointerdown", (e) => e.preventDefault());
  // A long press of a finger on the scene opens no menu.
  scene.addEventListener("contextmenu", (e) => e.preventDefault());
  scene.addEventListener("mousedown", (e) => {
    if (!(e.target instanceof HTMLButtonElement)) e.preventDefault();
  });
  // Turning a phone, resizing the window and zooming the page all resize the viewport (a
  // zoom also changes the device-pixel ratio): the scene follows at once.
  const refit = () => {
    if (game && fitScene()) paintChanges();
  };
  window.addEventListener("resize", refit);
  // A move to a screen of another density changes the device-pixel ratio without a resize.
  let density = null;
  function watchDensity() {
    density?.removeEventListener("change", refit);
    density = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    density.addEventListener("change", refit);
  }
  window.addEventListener("pagehide", () => {
    if (game) game.close();
  });

  // The built-in pictures, each a file beside the page, in the order of the game's list of
  // them (assets/CMakeLists.txt); the core checks their names. The browser fetches and decodes
  // them while it compiles the core: each one's first frame, with the transparent colour left
  // out, as the browser's bytes, red, green, blue and alpha. One that fails stays empty.
  const artFiles = ["art/FaceNoWay.gif", "art/FaceTry.gif", "art/FaceGotIt.gif",
    "art/FinSmall.gif", "art/FinLarge.gif"];
  const decoding = Promise.all(artFiles.map(async (file) => {
    try {
      const bitmap = await createImageBitmap(await (await fetch(file)).blob(), {
        premultiplyAlpha: "none",
        colorSpaceConversion: "none",
      });
      const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
      c.drawImage(bitmap, 0, 0);
      return c.getImageData(0, 0, bitmap.width, bitmap.height);
    } catch {
      return null;
    }
  }));

  // The decoded pictures copied into the art handed to the game, one copy each.
  async function decodedArt() {
    const names = Array.from({ length: core.artCount() }, (_, i) => core.artName(i));
    if (names.length !== artFiles.length ||
      names.some((name, i) => !artFiles[i].startsWith(`art/${name}.`))) {
      throw new Error(`the page's pictures ${artFiles} are not the game's ${names}`);
    }
    const art = new core.BrowserArt();
    (await decoding).forEach((image, index) => {
      if (!image) return;
      art.room(index, image.width, image.height).set(image.data);
      art.filled(index);
    });
    return art;
  }

  async function start() {
    if (typeof WebAssembly !== "object") {
      scene.remove();
      document.getElementById("no-wasm").hidden = false;
      return;
    }
    // The core compiles while the pictures decode and the faces load; the first frame is
    // painted as soon as all three are ready.
    const [art] = await Promise.all([
      createVelquo({ page }).then((module) => {
        core = module;
        ({ width: sceneWidth, height: sceneHeight } = core.sceneSize());
        return decodedArt();
      }),
      // Every face the style sheet declares: the layout's two.
      ...[...document.fonts].map((face) => face.load()),
    ]);
    fitScene();
    game = new core.PageGame(art);
    if (stepped) played = game;
    art.delete();
    game.start();
    followVisibility();
    // After the first load the page plays without the network: the worker keeps every file.
    // It starts once the first frame is on its way (this frame's callbacks run after the
    // scene's), so that its fetches never delay it.
    requestAnimationFrame(() => setTimeout(() => navigator.serviceWorker?.register("sw.js")));
  }

  start();
})();
