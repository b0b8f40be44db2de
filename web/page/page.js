"use strict";

// The page's shell: draws the scene that the game's core (velquo.wasm) paints through it,
// keeps the real HTML buttons in step with the scene's, and hands the core every press with
// the moment of its input event. The core keeps the game's time line; this file only tells
// it what time it is.
(() => {
  const sceneWidth = 784;
  const sceneHeight = 568;
  const stage = document.getElementById("stage");
  const scene = document.getElementById("scene");
  const canvas = document.getElementById("canvas");
  const labelList = document.getElementById("labels");
  const resultLine = document.getElementById("result");
  const buttonLayer = document.getElementById("buttons");
  const ctx = canvas.getContext("2d", { alpha: false });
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
  let devicePixelRatio = 0;
  let dirty = true;
  let framePending = false;
  let firstFramePainted = false;
  let tickTimer = 0;
  // The moment of the input event that is completing a press: a click fires after the key
  // or button release that made it, and the press belongs at the release.
  let pressMoment = null;
  const buttons = new Map(); // stored index of the control -> <button>
  const pictures = new Map(); // picture handle -> its pixels, and its copies scaled to boxes

  // System colours resolve to the browser's own, as the desktop takes them from its style.
  const systemColours = new Map([
    [7, "CanvasText"],
    [8, "CanvasText"],
    [15, "ButtonFace"],
    [18, "ButtonText"],
  ]);
  const colourCache = new Map();
  function cssColour(colour) {
    let css = colourCache.get(colour);
    if (css !== undefined) return css;
    if (colour & 0x80000000) {
      const probe = document.createElement("span");
      probe.style.color = systemColours.get(colour & 0xff) || "CanvasText";
      document.body.append(probe);
      css = getComputedStyle(probe).color;
      probe.remove();
    } else {
      css = `rgb(${colour & 0xff}, ${(colour >> 8) & 0xff}, ${(colour >> 16) & 0xff})`;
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
    addPicture(handle, width, height, address) {
      const argb = core.HEAPU32.subarray(address >> 2, (address >> 2) + width * height);
      const image = new ImageData(width, height);
      for (let i = 0; i < argb.length; ++i) {
        const p = argb[i];
        image.data[4 * i] = (p >>> 16) & 0xff;
        image.data[4 * i + 1] = (p >>> 8) & 0xff;
        image.data[4 * i + 2] = p & 0xff;
        image.data[4 * i + 3] = p >>> 24;
      }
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
      for (const b of buttons.values()) b.remove();
      buttons.clear();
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
        if (e.button === 0) game.take(index);
      });
      b.addEventListener("click", (e) => {
        const at = clock.at(pressMoment ?? e.timeStamp);
        pressMoment = null;
        game.press(index, at);
        armTickTimer();
      });
      buttonLayer.append(b);
      buttons.set(index, b);
    },
    syncButton(index, left, top, width, height, visible, enabled, face) {
      const b = buttons.get(index);
      const s = b.style;
      const px = (n) => `${n}px`;
      if (s.left !== px(left)) s.left = px(left);
      if (s.top !== px(top)) s.top = px(top);
      if (s.width !== px(width)) s.width = px(width);
      if (s.height !== px(height)) s.height = px(height);
      const faceCss = cssColour(face);
      if (b.dataset.face !== faceCss) {
        b.dataset.face = faceCss;
        s.backgroundColor = faceCss;
        s.borderColor = faceCss;
      }
      // The core's booleans arrive as 0 and 1.
      if (b.hidden !== !visible) b.hidden = !visible;
      if (b.disabled !== !enabled) b.disabled = !enabled;
    },
    focus(index) {
      const b = buttons.get(index);
      if (b) {
        if (document.activeElement !== b) b.focus({ preventScroll: true });
      } else if (buttonLayer.contains(document.activeElement)) {
        document.activeElement.blur();
      }
    },
    // The captions of the visible labels, one a line, for assistive technology; the
    // full-width spaces that place a caption's words in its box read as one pause.
    labels(captions) {
      const lines = captions === "" ? [] : captions.split("\n");
      labelList.replaceChildren(
        ...lines.map((text) => {
          const p = document.createElement("p");
          p.textContent = text.replace(/[\s\u3000]+/g, " ").trim();
          return p;
        }),
      );
    },
    // The result of the game, announced when a Go lands.
    result(words) {
      resultLine.textContent = words;
    },
    invalidate() {
      dirty = true;
      requestFrame();
    },
    // The last form is gone: the page shows that the game has ended, and how to play again.
    ended() {
      clearTimeout(tickTimer);
      game = null;
      scene.remove();
      document.title = "Velquo";
      const line = document.createElement("p");
      line.id = "ended";
      line.className = "notice";
      line.append("The game has ended. ");
      const again = document.createElement("a");
      again.href = location.pathname;
      again.textContent = "Play again";
      line.append(again);
      stage.append(line);
    },
  };

  // Sizes the canvas to the device pixels of the scene; true when they changed.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    if (ratio === devicePixelRatio) return false;
    devicePixelRatio = ratio;
    canvas.width = Math.round(sceneWidth * ratio);
    canvas.height = Math.round(sceneHeight * ratio);
    dirty = true;
    return true;
  }

  // Ticks are delivered on a timer at their due moments, and at every animation frame; the
  // core catches up every late tick at its own due time. A hidden page arms none: its time
  // line stands still. A stepped clock delivers them as the test steps it.
  function armTickTimer() {
    clearTimeout(tickTimer);
    if (!game || stepped) return;
    const wait = game.msToNextTick();
    if (wait < 0) return;
    tickTimer = setTimeout(() => {
      if (!game) return;
      advance();
      armTickTimer();
    }, wait);
  }

  // Delivers the ticks due by now, unless a press still waits in the browser's queue: its
  // moment may lie before ticks that came due while the page was busy, and it goes first.
  function advance() {
    if (navigator.scheduling?.isInputPending?.()) return;
    game.advance();
  }

  // The scene is drawn at the next animation frame after a change, once however many events
  // came before it; with nothing changed the page asks for no frames at all.
  function requestFrame() {
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(frame);
  }

  function frame() {
    framePending = false;
    if (!game) return;
    advance();
    paintChanges();
    armTickTimer();
  }

  function paintChanges() {
    if (!game) return;
    fitCanvas();
    if (dirty) {
      dirty = false;
      // Each paint is a user-timing measure, which the browser's profiler and the benchmark
      // read; the page keeps none of them.
      const start = performance.now();
      game.paint(devicePixelRatio);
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
      requestFrame();
      armTickTimer();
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
    };
  }

  // A press completes at the release of the key or mouse button that made it.
  for (const type of ["pointerup", "keyup", "keydown"]) {
    document.addEventListener(type, (e) => {
      pressMoment = e.timeStamp;
    }, { capture: true });
  }
  document.addEventListener("keydown", (e) => {
    if (!game) return;
    // A held key repeats; one press of the player's is one click, never more.
    if (e.repeat && (e.key === " " || e.key === "Enter")) {
      e.preventDefault();
      return;
    }
    if (e.key === "Tab" && !e.altKey && !e.ctrlKey && !e.metaKey) {
      e.preventDefault();
      game.step(!e.shiftKey);
    }
  });
  // A press on the scene's background, a label or a picture does nothing, and leaves the
  // focus where it is.
  canvas.addEventListener("pointerdown", (e) => e.preventDefault());
  scene.addEventListener("mousedown", (e) => {
    if (!(e.target instanceof HTMLButtonElement)) e.preventDefault();
  });
  // Zooming the page changes its device-pixel ratio: the canvas follows at the next frame.
  window.addEventListener("resize", () => {
    if (game && fitCanvas()) requestFrame();
  });
  window.addEventListener("pagehide", () => {
    if (game) game.close();
  });

  // The browser decodes each built-in picture from the bytes the core carries: its first
  // frame, with the transparent colour left out.
  async function decodeArt() {
    const decoded = await Promise.all(Array.from({ length: core.artCount() }, async (_, art) => {
      const bytes = core.artBytes(art).slice();
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/gif" }), {
        premultiplyAlpha: "none",
        colorSpaceConversion: "none",
      });
      const surface = new OffscreenCanvas(bitmap.width, bitmap.height);
      const c = surface.getContext("2d");
      c.drawImage(bitmap, 0, 0);
      return c.getImageData(0, 0, bitmap.width, bitmap.height);
    }));
    decoded.forEach(({ width, height, data }, art) => {
      const argb = core.artPixels(art, width, height);
      for (let i = 0; i < argb.length; ++i) {
        argb[i] =
          ((data[4 * i + 3] << 24) | (data[4 * i] << 16) | (data[4 * i + 1] << 8) |
            data[4 * i + 2]) >>> 0;
      }
    });
  }

  async function start() {
    const faces = ['bold 16px "ＭＳ Ｐゴシック"', '21px "HG創英角ﾎﾟｯﾌﾟ体"'];
    // The pictures are decoded while the faces still load.
    await Promise.all([
      createVelquo({ page }).then((module) => {
        core = module;
        return decodeArt();
      }),
      ...faces.map((face) => document.fonts.load(face, "地球あア")),
    ]);
    fitCanvas();
    game = new core.PageGame();
    game.start();
    followVisibility();
  }

  start();
})();
