// What the page's tests share: the built page served on 127.0.0.1 by nginx
// (scripts/serve_web.sh), Debian's chromium driven over the DevTools protocol, and pixel
// probes of the scene.
import { spawn, execFileSync } from "node:child_process";
import { once } from "node:events";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

export const site = process.env.VELQUO_SITE;
if (!site) throw new Error("VELQUO_SITE names no folder holding the built page");

// The chromium found on PATH, unless VELQUO_CHROMIUM names another.
export function chromiumPath() {
  if (process.env.VELQUO_CHROMIUM) return process.env.VELQUO_CHROMIUM;
  return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
}

// Serves a folder (the page unless told) through nginx as scripts/serve_web.sh runs it, on a
// port of the system's choosing, at the host's root or under the path `at` ("/games/velquo/");
// resolves once it listens. The server logs on its standard error what it sent for each
// request.
export async function serve(folder = site, { at = "/" } = {}) {
  const script = fileURLToPath(new URL("../../scripts/serve_web.sh", import.meta.url));
  // The server stops with the test that started it, even one that is killed (setpriv, of
  // util-linux: the script is told when its parent dies, and stops nginx).
  const server = spawn("setpriv", ["--pdeathsig", "TERM", script, "--site", folder, "--port", "0", "--at", at],
    { stdio: ["ignore", "pipe", "pipe"] });
  let said = "";
  let log = "";
  const url = await new Promise((resolve, reject) => {
    const listen = (chunk) => {
      said += chunk;
      const m = /Velquo is at (http:\S+)/.exec(said);
      if (m) resolve(m[1]);
    };
    server.stdout.on("data", listen);
    server.stderr.on("data", (chunk) => {
      said += chunk;
      log += chunk;
    });
    server.on("exit", (code) => reject(new Error(`serve_web.sh ended (${code}): ${said}`)));
  });
  return {
    url,
    // Every answer so far: the path asked, the status, and the bytes sent, headers included.
    answers() {
      return [...log.matchAll(/"GET (\S+) HTTP\/1\.\d" (\d+) (\d+)$/gm)]
        .map(([, path, status, bytes]) => ({ path, status: Number(status), bytes: Number(bytes) }));
    },
    async close() {
      if (server.exitCode !== null) return;
      const ended = once(server, "exit");
      server.kill();
      await ended;
    },
  };
}

export async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    // This machine's network is closed; a browser that tries it only waits and complains.
    args: ["--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}

// A page with the game loaded and its first frame drawn. With `stepped`, the page's clock
// stands still until the test steps it (step below), from 0 at the load; the meter climbs
// from its first tick, 30 ms in.
export async function openGame(browser, url, { stepped = false, ...options } = {}) {
  const context = await browser.newContext({ viewport: { width: 900, height: 650 }, ...options });
  if (stepped) await context.addInitScript(() => { globalThis.velquoStepClock = true; });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  await page.goto(url);
  await page.waitForFunction(() => document.querySelector("#Stopu:not([hidden])"));
  if (stepped) await step(page, 50);
  await waitFor(page, "the meter to climb", async () => (await litSegment(page)) >= 0);
  return { context, page, errors };
}

// Moves the stepped clock of the page on by `ms`: every tick due on the way is delivered at
// its moment, then the scene is painted as it stands.
export async function step(page, ms) {
  await page.evaluate((ms) => globalThis.velquoClock.step(ms), ms);
}

// The page hidden (`true`) or shown again, as the browser tells it: the document's
// visibility and its visibilitychange event. Headless chromium keeps every page visible, so
// the test stands in for the tab switch.
export async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    const state = hidden ? "hidden" : "visible";
    Object.defineProperty(document, "visibilityState", { get: () => state, configurable: true });
    Object.defineProperty(document, "hidden", { get: () => hidden, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

// Polls `done` every 5 ms until it holds, or fails saying what was awaited.
export async function waitFor(page, what, done, ms = 10000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await done()) return;
    await sleep(5);
  }
  throw new Error(`waited ${ms} ms for ${what}`);
}

// The scene as the screen shows it, buttons included, probed in the page itself: each probe
// names an area in CSS pixels of the scene and what its device pixels must show.
//   colour:   every pixel is exactly [r, g, b], or the browser's "buttonFace"
//   oneOf:    every pixel is exactly one of [[r, g, b], ...] (a blinking face)
//   contains: some pixel is near [r, g, b] (text is antialiased)
//   lacks:    no pixel is near [r, g, b]
export async function probe(page, probes) {
  return probeShot(page, (await page.locator("#scene").screenshot()).toString("base64"), probes);
}

// The same probes of a screenshot of the scene (a PNG in base64), read in the page.
export async function probeShot(page, shot, probes) {
  return page.evaluate(async ({ shot, probes }) => {
    // From the bytes themselves: the page's content policy lets it fetch nothing but its own.
    const bytes = Uint8Array.from(atob(shot), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    c.drawImage(bitmap, 0, 0);
    const ratio = bitmap.width / 784;
    const near = (p, q) => p.every((v, i) => Math.abs(v - q[i]) < 64);
    // The standard button face is the browser's own.
    const probe = document.createElement("span");
    probe.style.color = "ButtonFace";
    document.body.append(probe);
    const buttonFace = getComputedStyle(probe).color.match(/\d+/g).slice(0, 3).map(Number);
    probe.remove();
    const colour = (c) => (c === "buttonFace" ? buttonFace : c);
    return probes.flatMap(({ what, area: [x, y, w, h], expect, rgb: given }) => {
      const rgb = expect === "oneOf" ? given.map(colour) : colour(given);
      const d = c.getImageData(Math.round(x * ratio), Math.round(y * ratio),
        Math.round(w * ratio), Math.round(h * ratio)).data;
      const pixels = [];
      for (let i = 0; i < d.length; i += 4) pixels.push([d[i], d[i + 1], d[i + 2]]);
      const same = (p, q) => p.every((v, i) => v === q[i]);
      const ok = expect === "colour" ? pixels.every((p) => same(p, rgb))
        : expect === "oneOf" ? pixels.every((p) => rgb.some((q) => same(p, q)))
        : expect === "contains" ? pixels.some((p) => near(p, rgb))
          : !pixels.some((p) => near(p, rgb));
      return ok ? [] : [`${what}: expected ${expect} rgb(${rgb}), saw rgb(${pixels[0]}) and more`];
    });
  }, { shot, probes });
}

// The meter segments Sp(0)...Sp(10): top and height of each, in CSS pixels. A lit segment
// shows its black outline over the speed box beside it at x 76, read 3 px below its top,
// above 低速, which reaches x 76 at some scales.
const meter = [[370, 21], [350, 21], [330, 21], [310, 21], [290, 21], [270, 21], [250, 21],
  [230, 21], [190, 41], [150, 41], [110, 41]];

// Reads the canvas the core painted: the lit meter segment, or -1 when none or several are.
export async function litSegment(page) {
  return page.evaluate((meter) => {
    const canvas = document.getElementById("canvas");
    if (!canvas) return -1;
    const ratio = canvas.width / 784;
    const c = canvas.getContext("2d");
    const lit = meter.flatMap(([top, height], i) => {
      const [r, g, b] = c.getImageData(Math.round(76 * ratio), Math.round((top + 3) * ratio), 1, 1).data;
      return r < 60 && g < 60 && b < 60 ? [i] : [];
    });
    return lit.length === 1 ? lit[0] : -1;
  }, meter);
}

// Whether the CO2 runs its lap: Waku(39)'s dark top border shows once CO21 is hidden.
export async function lapRunning(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const ratio = canvas.width / 784;
    const [r, g, b] = canvas.getContext("2d").getImageData(Math.round(420 * ratio), Math.round(62 * ratio), 1, 1).data;
    return r < 60 && g < 60 && b < 60;
  });
}

// The page's clock against the test's: the page's moment at one instant of the test's clock,
// and the page clock's origin in the epoch, which input events are stamped in.
export async function pageClock(page) {
  const before = performance.now();
  const { at, origin } = await page.evaluate(() => ({ at: performance.now(), origin: performance.timeOrigin }));
  const after = performance.now();
  return { page: at, test: (before + after) / 2, origin };
}

// Presses and releases Space as one real key press on the focused element, at the moment
// `atPageMs` of the page's clock: the test waits for that moment and stamps both events with
// it, so the browser's own delay in taking the input plays no part. It asks nothing of the
// page, which may be busy meanwhile. Gives how many ms past that moment the test itself sent
// the key: on a starved host the test's own timer can wake late.
export async function spaceAt(cdp, clock, atPageMs) {
  const wait = clock.test + (atPageMs - clock.page) - performance.now();
  if (wait > 0) await sleep(wait);
  const late = -(clock.test + (atPageMs - clock.page) - performance.now());
  const timestamp = (clock.origin + atPageMs) / 1000;
  const key = { key: " ", code: "Space", windowsVirtualKeyCode: 32, nativeVirtualKeyCode: 32 };
  await Promise.all([
    cdp.send("Input.dispatchKeyEvent", { type: "keyDown", text: " ", timestamp, ...key }),
    cdp.send("Input.dispatchKeyEvent", { type: "keyUp", timestamp, ...key }),
  ]);
  return late;
}

// The characters each face of the page has a glyph for, by family, read from the very files
// its style sheet names (with fontTools, in Debian's Python).
export async function faceCharacters(page) {
  const sources = await page.evaluate(() => [...document.styleSheets]
    .flatMap((sheet) => [...sheet.cssRules].filter((r) => r instanceof CSSFontFaceRule)
      .map((r) => ({
        family: r.style.getPropertyValue("font-family").replace(/"/g, ""),
        url: new URL(/url\("?([^")]+)"?\)/.exec(r.style.getPropertyValue("src"))[1], sheet.href).href,
      }))));
  const faces = new Map();
  for (const { family, url } of sources) {
    const bytes = Buffer.from(await (await fetch(url)).arrayBuffer());
    const cmap = execFileSync("/usr/bin/python3", ["-c",
      "import io, sys; from fontTools.ttLib import TTFont; " +
      "print(' '.join(map(str, TTFont(io.BytesIO(sys.stdin.buffer.read())).getBestCmap())))"],
    { input: bytes, encoding: "utf8" });
    faces.set(family, new Set(cmap.trim().split(" ").map(Number)));
  }
  return faces;
}

// Each character of the [family, text] pairs that has no glyph in its family's face, said
// readably; line breaks only place a text and need none.
export function missingGlyphs(faces, texts) {
  return texts.flatMap(([family, text]) => [...text].filter((ch) => ch >= " ")
    .filter((ch) => !faces.get(family)?.has(ch.codePointAt(0)))
    .map((ch) => `${family}: ${ch} (U+${ch.codePointAt(0).toString(16).toUpperCase()}) in "${text}"`));
}

// A folder to serve for the tests of every engine: the built page at its root, and beside it
// under stepped/ the same page with the test's clock (stepped_clock.js) loaded before its own
// scripts, and the page's colour rule as a module of its own (colours.js), which the built
// page holds only inside its one bundled script.
export function testSite() {
  const root = mkdtempSync(join(tmpdir(), "velquo-site-"));
  cpSync(site, root, { recursive: true });
  const stepped = join(root, "stepped");
  cpSync(site, stepped, { recursive: true });
  for (const compressed of ["index.html.br", "index.html.gz"]) rmSync(join(stepped, compressed), { force: true });
  cpSync(fileURLToPath(new URL("stepped_clock.js", import.meta.url)), join(stepped, "stepped_clock.js"));
  // The page's colour rule as its own module, which the site carries bundled, for a test to
  // import into the page.
  cpSync(fileURLToPath(new URL("../../web/page/colours.js", import.meta.url)), join(stepped, "colours.js"));
  const page = join(stepped, "index.html");
  const html = readFileSync(page, "utf8");
  if (!html.includes("<meta charset=\"utf-8\">\n")) throw new Error(`${page} has no charset line to load the clock after`);
  writeFileSync(page, html.replace("<meta charset=\"utf-8\">\n",
    "<meta charset=\"utf-8\">\n<script src=\"stepped_clock.js\"></script>\n"));
  return { root, remove: () => rmSync(root, { recursive: true, force: true }) };
}

// The probes of the painted scene, shared with the window's tests, in CSS pixels of the scene:
// the page answers every one not marked for the window alone. By moment: load, lap, catch,
// ending, miss.
const probes = JSON.parse(readFileSync(new URL("../looks/probes.json", import.meta.url)))
  .probes.filter(({ only }) => (only ?? "page") === "page")
  .map(({ what, moment, area, expect, colours }) => {
    const rgb = colours.map((c) => c === "buttonFace" ? c
      : [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16)));
    return { what, moment, area, expect, rgb: expect === "oneOf" ? rgb : rgb[0] };
  });
export const probesAt = (moment) => probes.filter((p) => p.moment === moment);

// When a Go lands on the CO2, in ms after the lap starts (2300 ms after Stop), by the meter
// segment Stop was pressed on: the middle of each 50 ms window, as the game's rules give it.
export const catchAfterLapStart = [556, 556, 736, 736, 846, 846, 556, 556, 1826, 1716, 2806];
export const lapStartAfterStop = 2300;

// A tab of one of the engines (engines.mjs) with the game loaded on the stepped clock (the
// stepped/ page of testSite), 50 ms in, the meter lit.
export async function openStepped(browser, url, what, options) {
  const tab = await browser.open(url, options);
  await waitFor(tab, `${what}: Stop to show`, () =>
    tab.evaluate(() => !!document.querySelector("#Stopu:not([hidden])")));
  await step(tab, 50);
  await waitFor(tab, `${what}: the meter to climb`, async () => (await litSegment(tab)) >= 0);
  return tab;
}

// The ink of text in boxes of a screenshot of the scene (a PNG in base64), read in the page:
// for each [x, y, width, height] in CSS pixels of the scene and the text's [r, g, b], how many
// pixels' worth of the text's colour the box shows over its ground (the commonest colour in
// it other than the text's own), antialiased edges counted by how far they go.
export async function inkShot(page, shot, boxes) {
  return page.evaluate(async ({ shot, boxes }) => {
    const bytes = Uint8Array.from(atob(shot), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    c.drawImage(bitmap, 0, 0);
    const ratio = bitmap.width / 784;
    return boxes.map(({ area: [x, y, w, h], text }) => {
      const d = c.getImageData(Math.round(x * ratio), Math.round(y * ratio), Math.round(w * ratio),
        Math.round(h * ratio)).data;
      const counts = new Map();
      for (let i = 0; i < d.length; i += 4) {
        if (d[i] === text[0] && d[i + 1] === text[1] && d[i + 2] === text[2]) continue;
        const key = (d[i] << 16) | (d[i + 1] << 8) | d[i + 2];
        counts.set(key, (counts.get(key) ?? 0) + 1);
      }
      const [key] = [...counts].reduce((a, b) => (b[1] > a[1] ? b : a));
      const ground = [key >> 16, (key >> 8) & 255, key & 255];
      const full = text.reduce((sum, v, k) => sum + Math.abs(v - ground[k]), 0);
      let ink = 0;
      for (let i = 0; i < d.length; i += 4) {
        ink += Math.min(1, (Math.abs(d[i] - ground[0]) + Math.abs(d[i + 1] - ground[1]) +
          Math.abs(d[i + 2] - ground[2])) / full);
      }
      return ink / (ratio * ratio);
    });
  }, { shot, boxes });
}
