// The page in Debian's headless chromium: the same scenarios as the window's end-to-end
// tests, played with real input events on the real page.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import {
  serve, launch, openGame, probe, waitFor, litSegment, lapRunning, pageClock, spaceAt, step,
  setHidden, faceCharacters, missingGlyphs, probesAt, catchAfterLapStart, lapStartAfterStop,
} from "./support.mjs";

const atLoad = probesAt("load");
const inTheLap = probesAt("lap");
const afterACatch = probesAt("catch");
const atTheEnding = probesAt("ending");
const theMissComment = probesAt("miss");

let server;
let browser;
// Every test fails by its own name within a minute, rather than hanging the suite.
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function focused(page) {
  return page.evaluate(() => document.activeElement?.id || null);
}

async function visible(page, id) {
  return page.evaluate((id) => !document.getElementById(id)?.hidden, id);
}

test("the load: the scene centred at its design size, its title, icon, faces and probes", { timeout: 60000 }, async () => {
  const { context, page, errors } = await openGame(browser, server.url);
  assert.equal(await page.title(), "Velquo");
  const box = await page.locator("#scene").boundingBox();
  assert.deepEqual(box, { x: (900 - 784) / 2, y: (650 - 568) / 2, width: 784, height: 568 });
  const icon = await page.evaluate(async () => {
    const r = await fetch(document.querySelector("link[rel=icon]").href);
    return { ok: r.ok, size: (await r.arrayBuffer()).byteLength };
  });
  assert.deepEqual(icon, { ok: true, size: 766 }, "the favicon is the window's icon");
  const faces = await page.evaluate(() =>
    [...document.fonts].map((f) => `${f.family} ${f.status}`).sort());
  assert.deepEqual(faces, ["HG創英角ﾎﾟｯﾌﾟ体 loaded", "ＭＳ Ｐゴシック loaded"]);
  assert.deepEqual(await probe(page, atLoad), []);
  assert.equal(await focused(page), "Stopu");
  assert.deepEqual(errors, []);
  await context.close();
});

test("a device-pixel ratio of 2 draws every edge on whole device pixels", { timeout: 60000 }, async () => {
  const { context, page } = await openGame(browser, server.url, { stepped: true, deviceScaleFactor: 2 });
  assert.deepEqual(await page.locator("#scene").boundingBox(), { x: 58, y: 41, width: 784, height: 568 });
  assert.equal(await page.evaluate(() => document.getElementById("canvas").width), 1568);
  assert.deepEqual(await probe(page, atLoad), []);
  await context.close();
});

// The focus mark as the view draws it on Stop (40, 406, 65 x 33 in the scene): a solid ring
// 3 pixels inside the face, 2 pixels wide, or as many whole pixels as cover 2 device pixels
// on a scene shown smaller, in black or white, whichever stands out more from the face. Read
// along Stop's middle row from its left edge, short of its caption, in device pixels.
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const markScreens = [
  { what: "a device-pixel ratio of 1", deviceScaleFactor: 1 },
  { what: "a device-pixel ratio of 2", deviceScaleFactor: 2 },
  { what: "a phone held upright", ...phone },
  // Made small once the game runs, as the meter's one-pixel outline is not read so small.
  { what: "a small window at a ratio of 1", deviceScaleFactor: 1, resizeTo: { width: 600, height: 400 } },
];

test("the focus mark is the view's: a solid ring of at least 2 device pixels, black or white by contrast with the face", { timeout: 60000 }, async () => {
  for (const { what, resizeTo, ...options } of markScreens) {
    const { context, page } = await openGame(browser, server.url, { stepped: true, ...options });
    if (resizeTo) {
      await page.setViewportSize(resizeTo);
      await waitFor(page, `${what}: the scene to refit`, () =>
        page.evaluate(() => document.getElementById("canvas").width < 784));
      await step(page, 30);
    }
    assert.equal(await focused(page), "Stopu", what);
    const shot = (await page.locator("#scene").screenshot()).toString("base64");
    const { scale, row } = await page.evaluate(async (shot) => {
      const bytes = Uint8Array.from(atob(shot), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
      c.drawImage(bitmap, 0, 0);
      const scale = bitmap.width / 784;
      const left = Math.round(40 * scale);
      const d = c.getImageData(left, Math.round(422 * scale), Math.round(12 * scale), 1).data;
      const row = [];
      for (let i = 0; i < d.length; i += 4) row.push([d[i], d[i + 1], d[i + 2]]);
      return { scale, row };
    }, shot);
    const width = Math.max(2, Math.ceil(2 / scale));
    // The face just inside the ring, and how much of each device pixel the ring covers: on a
    // scene scaled by a fraction its edges fall inside pixels and blend with the face.
    const face = row[Math.ceil((3 + width) * scale) + 1];
    const luminance = (rgb) => rgb.map((v) => v / 255)
      .map((s) => (s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4))
      .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
    const contrast = (a, b) => {
      const [dark, light] = [luminance(a), luminance(b)].sort((p, q) => p - q);
      return (light + 0.05) / (dark + 0.05);
    };
    const black = [0, 0, 0], white = [255, 255, 255];
    const mark = contrast(face, black) >= contrast(face, white) ? black : white;
    const [channel] = [0, 1, 2].sort((i, j) => Math.abs(face[j] - mark[j]) - Math.abs(face[i] - mark[i]));
    const cover = row.map((p) =>
      Math.min(1, Math.max(0, (p[channel] - face[channel]) / (mark[channel] - face[channel]))));
    // A pixel of the scene either side of the ring, clear of the border and the caption.
    const from = Math.floor(2 * scale), to = Math.ceil((4 + width) * scale);
    const shown = cover.slice(from, to).reduce((sum, c) => sum + c, 0);
    const seen = `the row ${JSON.stringify(row)}`;
    assert.ok(shown >= 1.95 && Math.abs(shown - width * scale) <= 0.25,
      `${what}: the ring covers ${shown.toFixed(2)} device pixels across; the view's ${width} pixels of the scene are ${(width * scale).toFixed(2)} (${seen})`);
    const darkest = row[cover.indexOf(Math.max(...cover))];
    assert.ok(darkest.every((v, i) => Math.abs(v - mark[i]) <= 8),
      `${what}: the ring is rgb(${darkest}), not rgb(${mark}), which stands out more from the face rgb(${face}) (${seen})`);
    assert.ok(cover.every((c, i) => (i >= from && i < to) || c <= 0.1),
      `${what}: the face outside and inside the ring shows none of the mark (${seen})`);
    await context.close();
  }
});

// The probes that hold at any size of the scene: broad areas, away from one-pixel lines.
const atAnySize = atLoad.filter(({ what }) => [
  "background beside the meter", "the disc of Erath", "Hero's face",
  "Stop's face shows its blinking BackColor", "Soku(2) 低速 on line 2", "Soku(1) 中速 on line 4",
  "Soku(0) 高速 on line 7"].some((w) => what.startsWith(w)));

// Where the scene and the shown buttons are, in CSS pixels of the viewport, and whether the
// page can scroll.
async function layout(page) {
  return page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    };
    const root = document.documentElement;
    return {
      scene: box(document.getElementById("scene")),
      buttons: [...document.querySelectorAll("#buttons button:not([hidden])")].map((b) => ({ id: b.id, ...box(b) })),
      canvas: { width: document.getElementById("canvas").width, height: document.getElementById("canvas").height },
      viewport: { width: root.clientWidth, height: root.clientHeight },
      scrolls: root.scrollWidth > root.clientWidth || root.scrollHeight > root.clientHeight,
      ratio: devicePixelRatio,
    };
  });
}

// The whole scene and every shown button inside the viewport, the scene's aspect kept, and
// its canvas at whole device pixels covering exactly the device pixels it shows in.
function assertFits(l, what) {
  const { scene, viewport, ratio } = l;
  assert.ok(scene.x >= 0 && scene.y >= 0 && scene.x + scene.width <= viewport.width + 0.01 &&
    scene.y + scene.height <= viewport.height + 0.01, `${what}: the scene ${JSON.stringify(scene)} in ${JSON.stringify(viewport)}`);
  assert.ok(scene.width === 784 || Math.abs(scene.width - viewport.width) < 1 ||
    Math.abs(scene.height - viewport.height) < 1, `${what}: the scene fills the viewport one way`);
  assert.ok(Math.abs(scene.width / scene.height - 784 / 568) < 2 / scene.height, `${what}: the aspect is kept`);
  const device = (v) => v * ratio;
  assert.equal(l.canvas.width, Math.round(device(scene.width)), `${what}: canvas width`);
  assert.equal(l.canvas.height, Math.round(device(scene.height)), `${what}: canvas height`);
  for (const v of [scene.x, scene.y]) {
    assert.ok(Math.abs(device(v) - Math.round(device(v))) < 0.05, `${what}: the scene at whole device pixels`);
  }
  for (const b of l.buttons) {
    assert.ok(b.x >= scene.x - 0.01 && b.y >= scene.y - 0.01 && b.x + b.width <= scene.x + scene.width + 0.01 &&
      b.y + b.height <= scene.y + scene.height + 0.01, `${what}: ${b.id} inside the scene`);
  }
  assert.equal(l.scrolls, false, `${what}: nothing to scroll`);
}

const screens = [
  { what: "a small window", viewport: { width: 600, height: 400 }, deviceScaleFactor: 2 },
  { what: "a phone held upright", ...phone },
  // Turned while the game runs.
  { what: "a phone turned on its side", ...phone, turnTo: { width: 844, height: 390 } },
  { what: "a 1280 x 720 laptop at 200 % zoom", viewport: { width: 640, height: 360 }, deviceScaleFactor: 2 },
  { what: "a laptop at 125 %", viewport: { width: 1024, height: 576 }, deviceScaleFactor: 1.25 },
  // Zoomed while the game runs: the viewport halves and the device-pixel ratio doubles. The
  // test's screenshots do not follow a zoom made behind their back, so the canvas is read.
  { what: "a 1280 x 720 laptop zoomed to 200 %", viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1,
    zoomTo: { width: 640, height: 360, deviceScaleFactor: 2 } },
];

test("the whole scene fits a phone, a small window and a zoomed laptop, crisp and without scrolling", { timeout: 60000 }, async () => {
  for (const { what, turnTo, zoomTo, ...options } of screens) {
    const { context, page, errors } = await openGame(browser, server.url, { stepped: true, ...options });
    const before = await layout(page);
    const refitted = () => waitFor(page, `${what}: the scene to refit`, async () =>
      (await layout(page)).scene.width !== before.scene.width);
    if (turnTo) {
      await page.setViewportSize(turnTo);
      await refitted();
    }
    if (zoomTo) {
      const cdp = await context.newCDPSession(page);
      await cdp.send("Emulation.setDeviceMetricsOverride", { ...zoomTo, mobile: false });
      await refitted();
      await step(page, 30);
      assert.ok(await litSegment(page) >= 0, `${what}: the scene is painted anew`);
    } else {
      assert.deepEqual(await probe(page, atAnySize), [], what);
    }
    const l = await layout(page);
    assertFits(l, what);
    assert.ok(l.buttons.some((b) => b.id === "Stopu"), `${what}: Stop shows`);
    assert.deepEqual(errors, [], what);
    await context.close();
  }
});

test("the browser's accessibility tree: the buttons by name and role, the label texts", { timeout: 60000 }, async () => {
  const { context, page } = await openGame(browser, server.url);
  const cdp = await context.newCDPSession(page);
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  const named = (role) => nodes.filter((n) => !n.ignored && n.role?.value === role)
    .map((n) => n.name?.value);
  assert.deepEqual(named("button"), ["Stop", "Go", "HP"], "St and En are hidden until the end");
  const go = nodes.find((n) => n.role?.value === "button" && n.name?.value === "Go");
  assert.ok(go.properties.some((p) => p.name === "disabled" && p.value.value), "Go is disabled");
  const texts = named("StaticText");
  for (const label of ["地球の余分なＣＯ２を落とせ", "ＣＯ２"]) {
    assert.ok(texts.some((t) => t.includes(label)), `the label text ${label} in ${texts}`);
  }
  assert.ok(texts.includes("高速"), "a speed word reads without the spaces that place it");
  const hp = nodes.find((n) => n.role?.value === "button" && n.name?.value === "HP");
  assert.equal(hp.description?.value, "作者のホームページをブラウザで開きます");
  await context.close();
});

test("a game from the keyboard alone: Space stops, a late Go misses, もう一回 loads afresh", { timeout: 60000 }, async () => {
  const { context, page, errors } = await openGame(browser, server.url);
  await page.keyboard.press("Space");
  await sleep(100); // the frame after the press
  const stopped = await litSegment(page);
  assert.ok(stopped >= 0);
  await sleep(200);
  assert.equal(await litSegment(page), stopped, "Space stopped the meter");
  assert.equal(await focused(page), "scene", "Stop disabled itself: no button holds the focus, the scene does");

  await waitFor(page, "the lap", () => lapRunning(page));
  assert.deepEqual(await probe(page, inTheLap), []);
  assert.equal(await focused(page), "Go", "Go takes the focus when it is enabled");
  await waitFor(page, "the lap to end", async () => !(await lapRunning(page)));
  await page.keyboard.press("Space");
  await waitFor(page, "ざんねん", async () => (await probe(page, theMissComment)).length === 0);
  assert.equal(await page.getByRole("status").innerText(), "ＣＯ２をのがした", "the result is told");
  assert.ok(await visible(page, "St") && await visible(page, "En"));

  await page.keyboard.press("Tab");
  assert.equal(await focused(page), "St");
  await page.keyboard.press("Shift+Tab");
  assert.equal(await focused(page), "Go");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Space");
  await waitFor(page, "a fresh load", async () => !(await visible(page, "St")));
  assert.equal(await focused(page), "Stopu", "the focus starts on Stop again");
  await waitFor(page, "the meter to climb again", async () => (await litSegment(page)) >= 0);
  assert.deepEqual(await probe(page, atLoad), []);
  // Enter presses the focused button as Space does.
  await page.keyboard.press("Enter");
  assert.equal(await page.evaluate(() => document.getElementById("Stopu").disabled), true);
  assert.deepEqual(errors, []);
  await context.close();
});

// The focus table, shared with the core's and the window's tests, played here through real
// keys on the stepped clock: each case from a fresh game brought to its moment.
const focusCases = JSON.parse(readFileSync(new URL("../view/focus_cases.json", import.meta.url))).cases;
const pageKeys = { Left: "ArrowLeft", Right: "ArrowRight", Up: "ArrowUp", Down: "ArrowDown" };
const toMoment = {
  load: async () => {},
  stopped: async (page) => page.keyboard.press("Space"),
  lap: async (page) => {
    await page.keyboard.press("Space");
    await step(page, lapStartAfterStop + 300);
  },
  miss: async (page) => {
    await page.keyboard.press("Space");
    await step(page, lapStartAfterStop);
    for (let i = 0; i < 100 && await lapRunning(page); ++i) await step(page, 100);
    await page.keyboard.press("Space");
    await step(page, 2000);
  },
  caught: async (page) => {
    await page.keyboard.press("Space");
    await step(page, lapStartAfterStop + catchAfterLapStart[await litSegment(page)]);
    await page.keyboard.press("Space");
    for (let i = 0; i < 150 && !(await visible(page, "En")); ++i) await step(page, 100);
  },
};

test("the focus table through real keys: each case's holders after each key", { timeout: 90000 }, async () => {
  // The button holding the focus, "(none)" for the scene, "(left)" when the page has lost it.
  const holder = (page) => page.evaluate(() => {
    if (!document.hasFocus()) return "(left)";
    const e = document.activeElement;
    return e instanceof HTMLButtonElement ? e.id : "(none)";
  });
  const wrong = [];
  for (const { moment, start, keys, holders, page: onPage } of focusCases) {
    const { context, page } = await openGame(browser, server.url, { stepped: true });
    await toMoment[moment](page);
    const what = `at ${moment}, ${keys.join(" ")}`;
    assert.equal(await holder(page), start, `${what}: the focus starts on ${start}`);
    const seen = [];
    for (const key of keys) {
      await page.keyboard.press(pageKeys[key] ?? key);
      // Once out of the page, a key that does not bring it back leaves no button holding it.
      const now = await holder(page);
      seen.push(now === "(left)" && seen.at(-1) === "(left)" ? "(none)" : now);
    }
    const expected = onPage ?? holders;
    if (seen.join(" ") !== expected.join(" ")) wrong.push(`${what}: ${seen.join(" ")}, not ${expected.join(" ")}`);
    await context.close();
  }
  assert.deepEqual(wrong, []);
});

test("Space and Enter with Ctrl, Alt or Meta press nothing, as in the window; Shift+Space is Space", { timeout: 60000 }, async () => {
  const { context, page } = await openGame(browser, server.url);
  const stopped = () => page.evaluate(() => document.getElementById("Stopu").disabled);
  for (const held of ["Control", "Alt", "Meta", "Control+Shift"]) {
    for (const key of ["Space", "Enter"]) {
      await page.keyboard.press(`${held}+${key}`);
      assert.equal(await stopped(), false, `${held}+${key} pressed Stop`);
    }
  }
  assert.equal(await focused(page), "Stopu");
  await page.keyboard.press("Shift+Space");
  assert.equal(await stopped(), true, "Shift+Space presses Stop");
  await context.close();
});

test("HP opens the home page in a new tab without an opener, once, and the game goes on", { timeout: 60000 }, async () => {
  const { context, page } = await openGame(browser, server.url);
  const asked = [];
  await context.route((url) => !url.href.startsWith(server.url), (route) => {
    asked.push(route.request().url());
    return route.fulfill({ contentType: "text/html", body: "<title>home</title>" });
  });
  const tabs = [];
  context.on("page", (p) => tabs.push(p));
  await page.keyboard.press("Tab");
  assert.equal(await focused(page), "Command1");
  // A held Enter repeats; it is still one press.
  const cdp = await context.newCDPSession(page);
  const enter = { key: "Enter", code: "Enter", windowsVirtualKeyCode: 13, text: "\r" };
  await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", ...enter });
  for (let i = 0; i < 3; ++i) {
    await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", autoRepeat: true, ...enter });
  }
  await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...enter });
  await waitFor(page, "the home page's tab", async () => tabs.length > 0);
  await sleep(300);
  assert.equal(tabs.length, 1);
  await tabs[0].waitForLoadState();
  assert.equal(tabs[0].url(), "https://velquo.example/");
  assert.equal(await tabs[0].evaluate(() => window.opener), null, "noopener");
  assert.deepEqual(asked, ["https://velquo.example/"]);
  const before = await litSegment(page);
  await waitFor(page, "the meter to go on", async () => (await litSegment(page)) !== before);
  assert.equal(await focused(page), "Command1", "HP keeps the focus");
  await context.close();
});

// Stops the meter at a moment of its own, and gives that moment and the stopped segment.
async function stopTheMeter(page, cdp) {
  const clock = await pageClock(page);
  const stopAt = clock.page + 40;
  const stopLate = await spaceAt(cdp, clock, stopAt);
  await sleep(100);
  const segment = await litSegment(page);
  assert.ok(segment >= 0, "the meter stopped on one segment");
  const lapAt = stopAt + lapStartAfterStop;
  return { clock, lapAt, catchAt: lapAt + catchAfterLapStart[segment], stopLate };
}

// On the page's stepped clock, so that a slow host cannot make the mouse late: the press
// happens at the moment the clock stands at. (Presses stamped on the real clock are the
// held-busy tests' below.)
test("a catch played with the mouse at the right moment; おわり ends the page", { timeout: 60000 }, async () => {
  const { context, page, errors } = await openGame(browser, server.url, { stepped: true });
  await page.keyboard.press("Space");
  const segment = await litSegment(page);
  assert.ok(segment >= 0, "the meter stopped on one segment");
  const lapTime = 300;
  await step(page, lapStartAfterStop + lapTime);
  assert.ok(await lapRunning(page), "the lap runs");
  assert.deepEqual(await probe(page, inTheLap), []);

  await step(page, catchAfterLapStart[segment] - lapTime);
  await page.click("#Go");
  await step(page, 1000);
  assert.deepEqual(await probe(page, afterACatch), []);
  assert.equal(await page.getByRole("status").innerText(), "ＣＯ２をつかまえた！");
  for (let waited = 0; waited < 15000 && !(await visible(page, "En")); waited += 100)
    await step(page, 100);
  assert.ok(await visible(page, "En"), "the ending's buttons show");
  assert.deepEqual(await probe(page, atTheEnding), []);

  await page.click("#En");
  await page.waitForSelector("#ended");
  assert.equal(await page.locator("#scene").count(), 0, "the scene is removed");
  assert.match(await page.locator("#ended").innerText(), /ゲームは終わりました/);
  assert.deepEqual(missingGlyphs(await faceCharacters(page),
    [["ＭＳ Ｐゴシック", await page.locator("#ended").innerText()]]), [], "the notice's face has its glyphs");
  await page.click("#ended a");
  await page.waitForFunction(() => document.querySelector("#Stopu:not([hidden])"));
  assert.deepEqual(errors, []);
  await context.close();
});

// A press on Go at `atPageMs` of the page's clock, stamped with that moment, by key, pen or
// finger: each goes through the browser's own input path, and the page places it by its stamp.
// Each gives how many ms past that moment the test itself sent it.
const atAim = async (clock, atPageMs) => {
  const wait = clock.test + (atPageMs - clock.page) - performance.now();
  if (wait > 0) await sleep(wait);
  return -(clock.test + (atPageMs - clock.page) - performance.now());
};
const pressGo = {
  key: { press: (cdp, clock, atPageMs) => spaceAt(cdp, clock, atPageMs) },
  pen: {
    press: async (cdp, clock, atPageMs, go) => {
      const late = await atAim(clock, atPageMs);
      const pen = { x: go.x + go.width / 2, y: go.y + go.height / 2, button: "left", clickCount: 1,
        pointerType: "pen", timestamp: (clock.origin + atPageMs) / 1000 };
      await Promise.all([
        cdp.send("Input.dispatchMouseEvent", { type: "mousePressed", ...pen }),
        cdp.send("Input.dispatchMouseEvent", { type: "mouseReleased", ...pen }),
      ]);
      return late;
    },
  },
  touch: {
    options: { hasTouch: true, isMobile: true },
    press: async (cdp, clock, atPageMs, go) => {
      const late = await atAim(clock, atPageMs);
      const timestamp = (clock.origin + atPageMs) / 1000;
      await Promise.all([
        cdp.send("Input.dispatchTouchEvent", { type: "touchStart", timestamp,
          touchPoints: [{ x: go.x + go.width / 2, y: go.y + go.height / 2 }] }),
        cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", timestamp, touchPoints: [] }),
      ]);
      return late;
    },
  },
};

// How long the page's one thread is held, on its own clock, so that the press and every tick
// about it wait in the browser's queue: across the press alone, while Go already takes it; and
// from before the lap starts, while Go is still disabled and unfocused, until after the press.
const busyStretches = {
  "for 400 ms across": ({ catchAt }) => [catchAt - 150, catchAt + 250],
  "from before the lap start across": ({ lapAt, catchAt }) => [lapAt - 150, catchAt + 250],
};

// A game the test's driver failed to press in time (its own timers woke too late for the page
// to have a chance: the stop past the meter's next step, the busy stretch begun after it was
// meant to, or the press after the page was free again) is played again; more than three such
// fail as the driver's failure, not the game's.
const kStopLateMs = 15;
const kBusyLateMs = 100;
const kPressLateMs = 200;

for (const [stretch, busy] of Object.entries(busyStretches)) {
  for (const [by, { press, options }] of Object.entries(pressGo)) {
    test(`the page held busy ${stretch} a press by ${by} still catches`, { timeout: 90000 }, async () => {
      for (let driverLate = 0; ; ) {
        const { context, page } = await openGame(browser, server.url, options);
        const cdp = await context.newCDPSession(page);
        const moments = await stopTheMeter(page, cdp);
        const { clock, lapAt, catchAt, stopLate } = moments;
        // Go stands by the chosen speed from the choice on, well before the lap.
        await atAim(clock, lapAt - 400);
        const go = await page.locator("#Go").boundingBox();
        const [from, until] = busy(moments);
        await atAim(clock, from);
        const held = page.evaluate((until) => {
          const start = performance.now();
          while (performance.now() < until);
          return start;
        }, until);
        const pressLate = await press(cdp, clock, catchAt, go);
        const busyLate = (await held) - from;
        try {
          await waitFor(page, "the catch", async () => (await probe(page, afterACatch)).length === 0, 5000);
          await context.close();
          return;
        } catch (e) {
          const said = await page.locator("#result").textContent();
          await context.close();
          if (stopLate < kStopLateMs && busyLate < kBusyLateMs && pressLate < kPressLateMs) {
            throw new Error(`${e.message}: the game said "${said}", the stop ${stopLate} ms, the busy ` +
              `stretch ${busyLate} ms and the press ${pressLate} ms past their aims`);
          }
          if (++driverLate > 3)
            throw new Error(`the test's driver came late ${driverLate} times (last: the stop ${stopLate} ms, ` +
              `the busy stretch ${busyLate} ms, the press ${pressLate} ms past its aim): a failure of ` +
              "the test's driver, not of the game");
        }
      }
    });
  }
}

test("a page hidden mid-lap keeps the lap where it was, and a Go at its moment still catches", { timeout: 60000 }, async () => {
  const { context, page, errors } = await openGame(browser, server.url, { stepped: true });
  await page.keyboard.press("Space");
  const stopAt = 50;
  const segment = await litSegment(page);
  assert.ok(segment >= 0, "the meter stopped on one segment");
  const lapTime = 300;
  await step(page, lapStartAfterStop + lapTime);
  assert.ok(await lapRunning(page), "the lap runs");
  const scene = () => page.evaluate(() => document.getElementById("canvas").toDataURL());
  const before = await scene();

  // Hidden for longer than the whole lap: it waits for the player.
  await setHidden(page, true);
  await step(page, 5000);
  await setHidden(page, false);
  await step(page, 0);
  assert.ok(await lapRunning(page), "the lap still runs");
  assert.equal(await scene(), before, "the CO2 is where it was when the page was hidden");

  // Every timer kept its phase: the Go that catches comes as long after the stop as ever,
  // less the time the page was hidden.
  await step(page, stopAt + lapStartAfterStop + catchAfterLapStart[segment] - (stopAt + lapStartAfterStop + lapTime));
  assert.equal(await focused(page), "Go");
  await page.keyboard.press("Space");
  await step(page, 1000);
  assert.deepEqual(await probe(page, afterACatch), []);
  assert.equal(await page.getByRole("status").innerText(), "ＣＯ２をつかまえた！");
  assert.deepEqual(errors, []);
  await context.close();
});

test("a phone played by touch: a catch, the ending, もう一回, a miss and おわり, all in sight", { timeout: 60000 }, async () => {
  const { context, page, errors } = await openGame(browser, server.url, { stepped: true, ...phone });
  const box = (id) => page.locator(`#${id}`).boundingBox();
  const inSight = async (id) => {
    const b = await box(id);
    return b.x >= 0 && b.y >= 0 && b.x + b.width <= 390 && b.y + b.height <= 844;
  };
  // A finger taps a button, or beside its small face within the target it has on a touch
  // screen.
  const tap = async (id, dy = 0) => {
    const b = await box(id);
    await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2 + dy);
  };
  const afterEnding = async () => {
    for (let i = 0; i < 60 && !(await visible(page, "En")); ++i) await step(page, 1000);
    for (const id of ["St", "En", "Command1"]) assert.ok(await inSight(id), `${id} in sight`);
  };

  const stop = await box("Stopu");
  assert.ok(stop.height < 20, `Stop's face is ${stop.height} px high on the phone`);
  await tap("Stopu", 20);
  const segment = await litSegment(page);
  assert.ok(segment >= 0, "the tap beside Stop's face stopped the meter");
  await step(page, lapStartAfterStop + catchAfterLapStart[segment]);
  await tap("Go", 18);
  await step(page, 1000);
  // The one-pixel probes stay for the screens at the scene's design size.
  assert.deepEqual(await probe(page, afterACatch.filter(({ area: [, , w] }) => w === 1)), []);
  assert.equal(await page.getByRole("status").innerText(), "ＣＯ２をつかまえた！");
  await afterEnding();

  // もう一回, and a miss: Go tapped after the lap.
  await tap("St");
  await step(page, 50);
  await tap("Stopu");
  await step(page, lapStartAfterStop);
  for (let i = 0; i < 100 && await lapRunning(page); ++i) await step(page, 100);
  await tap("Go");
  await step(page, 2000);
  assert.deepEqual(await probe(page, theMissComment), []);
  assert.equal(await page.getByRole("status").innerText(), "ＣＯ２をのがした");
  await afterEnding();

  await tap("En");
  await page.waitForSelector("#ended");
  const ended = await page.locator("#ended").boundingBox();
  assert.ok(ended.y >= 0 && ended.y + ended.height <= 844, "the ended notice in sight");
  assert.deepEqual(errors, []);
  await context.close();
});

test("keyboard and screen reader: Tab leaves the page, the chosen speed is selected, the focus stays in the game, the end is announced", { timeout: 60000 }, async () => {
  const { context, page, errors } = await openGame(browser, server.url, { stepped: true });
  // Whether the page kept each Tab for itself, or let the browser move the focus.
  await page.evaluate(() => {
    globalThis.tabsKept = [];
    window.addEventListener("keydown", (e) => e.key === "Tab" && globalThis.tabsKept.push(e.defaultPrevented));
  });
  const where = () => page.evaluate(() => document.hasFocus() ? document.activeElement.id || "body" : "(left)");
  const walk = async (keys) => {
    const seen = [];
    for (const key of keys) {
      await page.keyboard.press(key);
      seen.push(await where());
    }
    return seen;
  };
  // Stop and HP take the focus at load. Past HP the focus leaves the page; a Tab from
  // outside comes back to Stop, and before Stop Shift+Tab leaves again.
  assert.deepEqual(await walk(["Tab", "Tab", "Tab"]), ["Command1", "(left)", "Stopu"]);
  await walk(["Shift+Tab"]);
  // The Tab that leaves is the browser's to carry out; headless chromium, which has no
  // address bar to go to, hands the next one to the page.
  assert.deepEqual(await page.evaluate(() => globalThis.tabsKept), [true, false, true, false]);
  // Wherever the browser put the focus back, the game follows it.
  await page.focus("#Stopu");

  const speeds = async () => {
    const cdp = await context.newCDPSession(page);
    const { nodes } = await cdp.send("Accessibility.getFullAXTree");
    await cdp.detach();
    return nodes.filter((n) => !n.ignored && n.role?.value === "option").map((n) =>
      `${n.name?.value}${n.properties?.some((p) => p.name === "selected" && p.value.value) ? " (selected)" : ""}`);
  };
  // In TabIndex order, as the window reads them.
  assert.deepEqual(await speeds(), ["高速", "中速", "低速"], "the speeds, none chosen yet");
  await page.keyboard.press("Space");
  assert.equal(await where(), "scene", "Stop disabled itself: the scene holds the focus, not the body");
  await step(page, 300); // the choice
  const chosen = await speeds();
  assert.equal(chosen.filter((s) => s.endsWith("(selected)")).length, 1, `one speed selected: ${chosen}`);

  await step(page, lapStartAfterStop);
  assert.equal(await where(), "Go", "Go takes the focus when it is enabled");
  for (let i = 0; i < 100 && await lapRunning(page); ++i) await step(page, 100);
  await page.keyboard.press("Enter");
  await step(page, 2000);
  assert.equal(await page.getByRole("status").innerText(), "ＣＯ２をのがした");
  assert.deepEqual(await walk(["Tab", "Tab"]), ["St", "En"]);
  await page.keyboard.press("Space");
  const ended = page.getByRole("alert");
  assert.equal(await ended.innerText(), "ゲームは終わりました。もう一度遊ぶ");
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "もう一度遊ぶ",
    "the way to play again holds the focus");
  assert.deepEqual(errors, []);
  await context.close();
});
