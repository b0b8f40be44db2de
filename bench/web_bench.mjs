// The page's figures, measured in Debian's headless chromium over the DevTools protocol:
//
//   node bench/web_bench.mjs <site folder> <yardsticks' folder (bench/web_bare)>
//
// prints one figure a line for bench/run.sh to judge, as
//
//   <name> <value> <unit> at-most|at-least <limit> timing|correctness <note>
//
// everything served by nginx as a host serves it (scripts/serve_web.sh, web/nginx/):
//
// - every byte a first visit transfers: compressed, headers included, until the service
//   worker has kept every file;
// - page load to the first drawn frame, against two yardsticks loaded in turn with it, the
//   first of each round taking turns: the bare page (one canvas, one fill) and the fair page
//   (the same after instantiating the game's own core and loading its two faces, all fetched
//   from the start); cold, in a fresh browser context, on this machine and over an emulated
//   10 Mbit/s link with 40 ms of latency; and warm, the second load of a context, from the
//   service worker's copies, against the bare page;
// - the wasm module as served;
// - the first, whole paint and the paints of what changed in the meter phase and in the
//   jump, from the page's own paint measures;
// - the renderer's main-thread time in the meter phase, against the bare canvas changing as
//   often, in turns;
// - Lighthouse's scores (bench/lighthouse, npm ci there first), desktop and mobile.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readdirSync, statSync, cpSync, copyFileSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";

const require = createRequire(resolve("tests/web/package.json"));
const { chromium } = require("playwright-core");

const [site, yardsticks] = process.argv.slice(2).map((p) => resolve(p));
const loads = 10;
const transferGoalKb = 250;

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}
const fixed = (x) => Number(x.toPrecision(3));
const spread = (xs) => `${fixed(Math.min(...xs))}/${fixed(median(xs))}/${fixed(Math.max(...xs))}`;
function say(name, value, unit, bound, limit, weight, note) {
  console.log([name, fixed(value), unit, bound, limit, weight, note].join(" "));
}

// The game at game/ and the yardsticks at bare/, by one nginx: the yardsticks' copies of the
// core (with its .br and .gz) and of the two faces are the game's own bytes.
const root = mkdtempSync(join(tmpdir(), "velquo-web-bench-"));
cpSync(site, join(root, "game"), { recursive: true });
cpSync(yardsticks, join(root, "bare"), { recursive: true });
const wasm = readdirSync(site).find((f) => /^velquo\.[0-9a-f]+\.wasm$/.test(f));
for (const suffix of ["", ".br", ".gz"]) {
  if (existsSync(join(site, wasm + suffix))) copyFileSync(join(site, wasm + suffix), join(root, "bare", `core.wasm${suffix}`));
}
for (const face of ["gothic", "pop"]) {
  const file = readdirSync(join(site, "fonts")).find((f) => f.startsWith(`velquo-${face}.`) && f.endsWith(".woff2"));
  copyFileSync(join(site, "fonts", file), join(root, "bare", `${face}.woff2`));
}
// The server stops with the bench, even one that is killed (setpriv, as the page's tests).
const server = spawn("setpriv", ["--pdeathsig", "TERM", "scripts/serve_web.sh", "--site", root, "--port", "0"],
  { stdio: ["ignore", "pipe", "pipe"] });
const log = [];
server.stderr.on("data", (d) => log.push(...String(d).split("\n").filter(Boolean)));
const base = await new Promise((done, fail) => {
  server.stdout.on("data", (d) => {
    const m = /Velquo is at (http:\S+)/.exec(String(d));
    if (m) done(m[1]);
  });
  server.on("exit", (code) => fail(new Error(`serve_web.sh ended (${code}): ${log.join("\n")}`)));
});
const gameUrl = `${base}game/`;
const bareUrl = `${base}bare/`;
const fairUrl = `${base}bare/fair.html`;

const browser = await chromium.launch({
  executablePath: process.env.VELQUO_CHROMIUM || "/usr/bin/chromium",
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});

const link = { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 };
// The moment of a page's first frame; a page that never draws one fails the bench by name.
const firstFrame = () => new Promise((done, fail) => {
  setTimeout(() => fail(new Error(`no first frame of ${location.href} within 30 s`)), 30000);
  const seen = () => performance.getEntriesByName("velquo-first-frame")[0];
  const wait = () => (seen() ? done(seen().startTime) : requestAnimationFrame(wait));
  wait();
});

// Cold: a fresh context, nothing cached. Warm: the second load of the same context, with the
// service worker's copies, as a returning player has them.
async function firstFrameMs(url, { warm = false, throttled = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 900, height: 650 } });
  const page = await context.newPage();
  if (throttled) {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", link);
  }
  await page.goto(url);
  if (warm) {
    await page.evaluate(firstFrame);
    if (url === gameUrl) await page.evaluate(() => navigator.serviceWorker.ready.then(() => null));
    await page.goto(url);
  }
  const ms = await page.evaluate(firstFrame);
  await context.close();
  return ms;
}

// Every byte the server sent for one fresh visit, until the service worker holds its copies.
async function firstVisitBytes() {
  const context = await browser.newContext({ viewport: { width: 900, height: 650 } });
  const page = await context.newPage();
  const from = log.length;
  await page.goto(gameUrl);
  await page.evaluate(firstFrame);
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => null));
  await sleep(500);
  await context.close();
  const answers = log.slice(from).map((l) => /"GET (\S+) [^"]*" (\d+) (\d+)$/.exec(l))
    .filter(Boolean);
  return { bytes: answers.reduce((n, a) => n + Number(a[3]), 0), answers: answers.length };
}

try {
  const visit = await firstVisitBytes();
  say("web_transfer_size", visit.bytes / 1024, "KB", "at-most", transferGoalKb, "timing",
    `every byte of a first visit's ${visit.answers} answers as served (brotli, headers ` +
    "included), until the service worker keeps its copies");
  say("web_wasm_size", statSync(join(site, `${wasm}.br`)).size / 1024, "KB", "at-most", 1024,
    "timing", `brotli as served; ${fixed(statSync(join(site, wasm)).size / 1024)} KB raw`);

  // Each kind of load with its yardsticks and the most each ratio may be.
  const kinds = [
    ["cold", {}, [["bare", bareUrl, 2.5], ["fair", fairUrl, 1.5]], "on this machine"],
    ["cold_10mbit", { throttled: true }, [["bare", bareUrl, 2.5], ["fair", fairUrl, 1.5]],
      "over an emulated 10 Mbit/s link with 40 ms latency"],
    ["warm", { warm: true }, [["bare", bareUrl, 1.5]], "from the service worker's copies"],
  ];
  const yardstickNotes = {
    bare: "the bare page with one canvas",
    fair: "the fair page, the game's core instantiated and its faces loaded",
  };
  for (const [kind, how, against, where] of kinds) {
    // In turn, the first of each round taking turns, so that a busier moment of the machine
    // weighs on all alike.
    const game = [];
    const times = against.map(() => []);
    for (let i = 0; i < loads; ++i) {
      const round = [[game, gameUrl], ...against.map(([, url], j) => [times[j], url])];
      for (let turn = 0; turn < i % round.length; ++turn) round.push(round.shift());
      for (const [into, url] of round) into.push(await firstFrameMs(url, how));
    }
    const name = kind.startsWith("cold") ? kind.replace("cold", "cold_load_to_first_frame")
      : "warm_load_to_first_frame";
    against.forEach(([yardstick, , limit], j) => {
      const suffix = against.length > 1 ? `_vs_${yardstick}` : "";
      say(`web_${name}${suffix}`, median(game) / median(times[j]), "x", "at-most", limit, "timing",
        `medians of ${loads} interleaved ${kind.replace("_10mbit", "")} loads ${where}; page ` +
        `${spread(game)} ms; yardstick: ${yardstickNotes[yardstick]} ${spread(times[j])} ms`);
    });
  }

  // The renderer's main-thread time over 5 s of the meter phase, as a share of one core: the
  // page against the bare canvas changing one box as often, in turns, the first of each pair
  // taking turns.
  const cpuOver5s = async (url) => {
    const context = await browser.newContext({ viewport: { width: 900, height: 650 } });
    const tab = await context.newPage();
    await tab.goto(url);
    await tab.evaluate(firstFrame);
    const cdp = await context.newCDPSession(tab);
    await cdp.send("Performance.enable");
    const taskSeconds = async () => (await cdp.send("Performance.getMetrics")).metrics
      .find((m) => m.name === "TaskDuration").value;
    await sleep(1000);
    const cpu0 = await taskSeconds();
    const t0 = performance.now();
    await sleep(5000);
    const cpu = ((await taskSeconds()) - cpu0) / ((performance.now() - t0) / 1000) * 100;
    await context.close();
    return cpu;
  };
  const gameCpu = [];
  const bareCpu = [];
  for (let i = 0; i < 4; ++i) {
    const pair = [[gameCpu, gameUrl], [bareCpu, `${bareUrl}?meter`]];
    if (i % 2) pair.reverse();
    for (const [into, url] of pair) into.push(await cpuOver5s(url));
  }
  say("web_cpu_meter_phase", median(gameCpu) / median(bareCpu), "x", "at-most", 1.2, "timing",
    `medians of ${gameCpu.length} interleaved 5 s spans of the renderer's main thread, page ` +
    `${spread(gameCpu)} % of one core; yardstick: the bare canvas changing one box every ` +
    `30 ms ${spread(bareCpu)} %`);

  // One game: the paints of the meter phase, then of the jump.
  const context = await browser.newContext({ viewport: { width: 900, height: 650 } });
  const tab = await context.newPage();
  await tab.addInitScript(() => {
    window.paints = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.paints.push([e.startTime, e.duration]);
    }).observe({ entryTypes: ["measure"] });
  });
  await tab.goto(gameUrl);
  await tab.waitForFunction(() => window.paints.length > 0);
  await sleep(6000);
  const meterPaints = await tab.evaluate(() => window.paints.map(([, d]) => d));
  const whole = meterPaints[0];
  const changes = meterPaints.slice(-150);
  say("web_paint_full", whole, "ms", "at-most", 2, "timing",
    "the first paint, of the whole scene");
  say("web_paint_meter_step", median(changes), "ms", "at-most", 2, "timing",
    `median of ${changes.length} paints in the meter phase, each of what changed, ` +
    `${spread(changes)} ms`);

  await tab.keyboard.press("Space");
  await tab.waitForFunction(() => document.activeElement?.id === "Go", null, { timeout: 10000 });
  const goAt = await tab.evaluate(() => performance.now());
  await tab.keyboard.press("Space");
  await sleep(1500);
  const jump = await tab.evaluate((goAt) => window.paints.filter(([t]) => t > goAt)
    .slice(0, 60).map(([, d]) => d), goAt);
  say("web_paint_hero_step", median(jump), "ms", "at-most", 2, "timing",
    `median of the ${jump.length} paints after Go while Hero jumps, each of what changed`);
  await context.close();

  // Lighthouse's four scores, desktop and mobile, each from a cold load in a browser of its
  // own: performance as a timing, the rest as the page's correctness.
  const lighthouseRequire = createRequire(resolve("bench/lighthouse/package.json"));
  const { default: lighthouse } = await import(pathToFileURL(lighthouseRequire.resolve("lighthouse")));
  const { launch } = await import(pathToFileURL(lighthouseRequire.resolve("chrome-launcher")));
  const { default: desktop } = await import(pathToFileURL(join(
    lighthouseRequire.resolve("lighthouse"), "..", "config", "desktop-config.js")));
  for (const [formFactor, config] of [["desktop", desktop], ["mobile", undefined]]) {
    const chrome = await launch({
      chromePath: process.env.VELQUO_CHROMIUM || "/usr/bin/chromium",
      chromeFlags: ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
        "--no-first-run", "--disable-background-networking", "--disable-component-update",
        "--disable-sync"],
    });
    try {
      const { lhr } = await lighthouse(gameUrl, { port: chrome.port, logLevel: "error" }, config);
      for (const [id, category] of Object.entries(lhr.categories)) {
        const failed = category.auditRefs.map((ref) => lhr.audits[ref.id])
          .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== "informative"
            && a.scoreDisplayMode !== "manual" && a.scoreDisplayMode !== "notApplicable")
          .map((a) => a.id);
        say(`web_lighthouse_${id.replace("-", "_")}_${formFactor}`, category.score * 100, "points",
          "at-least", 100, id === "performance" ? "timing" : "correctness",
          `Lighthouse ${lhr.lighthouseVersion} on ${lhr.environment.hostUserAgent.match(/Chrome\/\S+/)}` +
          (failed.length ? `; below 1: ${failed.join(",")}` : ""));
      }
    } finally {
      chrome.kill();
    }
  }
} finally {
  await browser.close();
  const ended = once(server, "exit");
  server.kill();
  await ended;
  rmSync(root, { recursive: true, force: true });
}
