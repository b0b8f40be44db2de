// The page's figures, measured in Debian's headless chromium over the DevTools protocol:
//
//   node bench/web_bench.mjs <site folder> <bare page>
//
// prints one figure a line for bench/run.sh to judge, as
//
//   <name> <value> <unit> at-most|at-least <limit> timing|correctness <note>
//
// - every byte a first visit transfers, as the game's own server (scripts/serve_web.py) sends
//   it: compressed, headers included, until the service worker has kept every file;
// - page load to the first drawn frame, against the bare page (one canvas, one fill) loaded
//   in turn with it, the first of each pair taking turns: cold, in a fresh browser context,
//   on this machine and over an emulated 10 Mbit/s link with 40 ms of latency; and warm, the
//   second load of a context, from the service worker's copies;
// - the wasm module as served;
// - the first, whole paint and the paints of what changed in the meter phase and in the
//   jump, from the page's own paint measures;
// - the renderer's main-thread time in the meter phase, against the bare canvas changing as
//   often, in turns.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readdirSync, statSync, cpSync, copyFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { createRequire } from "node:module";

const require = createRequire(resolve("tests/web/package.json"));
const { chromium } = require("playwright-core");

const [site, bare] = process.argv.slice(2).map((p) => resolve(p));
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

// Starts a server on a port of the system's choosing; resolves with its address and the lines
// it logs on its standard error.
async function start(args) {
  const server = spawn("python3", ["-u", ...args], { stdio: ["ignore", "pipe", "pipe"] });
  const log = [];
  server.stderr.on("data", (d) => log.push(...String(d).split("\n").filter(Boolean)));
  const port = await new Promise((done) => server.stdout.on("data", (d) => {
    const m = /127\.0\.0\.1:(\d+)|port (\d+)/.exec(String(d));
    if (m) done(m[1] || m[2]);
  }));
  return { server, log, base: `http://127.0.0.1:${port}/` };
}

// The game served as a host serves it, by the game's own server; the bare page, whose one
// script is inline, by Python's plain one.
const root = mkdtempSync(join(tmpdir(), "velquo-web-bench-"));
cpSync(site, join(root, "game"), { recursive: true });
copyFileSync(bare, join(root, "bare.html"));
const host = await start(["scripts/serve_web.py", root, "0"]);
const plain = await start(["-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", root]);
const gameUrl = `${host.base}game/`;
const bareUrl = `${plain.base}bare.html`;

const browser = await chromium.launch({
  executablePath: process.env.VELQUO_CHROMIUM || "/usr/bin/chromium",
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});

const link = { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 };
const firstFrame = () => new Promise((done) => {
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
  const from = host.log.length;
  await page.goto(gameUrl);
  await page.evaluate(firstFrame);
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => null));
  await sleep(500);
  await context.close();
  const answers = host.log.slice(from).map((l) => /"GET (\S+) [^"]*" (\d+) (\d+)$/.exec(l))
    .filter(Boolean);
  return { bytes: answers.reduce((n, a) => n + Number(a[3]), 0), answers: answers.length };
}

try {
  const visit = await firstVisitBytes();
  const wasm = readdirSync(site).find((f) => /^velquo\.[0-9a-f]+\.wasm$/.test(f));
  say("web_transfer_size", visit.bytes / 1024, "KB", "at-most", transferGoalKb, "timing",
    `every byte of a first visit's ${visit.answers} answers as served (brotli, headers ` +
    "included), until the service worker keeps its copies");
  say("web_wasm_size", statSync(join(site, `${wasm}.br`)).size / 1024, "KB", "at-most", 1024,
    "timing", `brotli as served; ${fixed(statSync(join(site, wasm)).size / 1024)} KB raw`);

  const kinds = [
    ["cold", {}, 1.5, "on this machine"],
    ["cold_10mbit", { throttled: true }, 3, "over an emulated 10 Mbit/s link with 40 ms latency"],
    ["warm", { warm: true }, 1.5, "from the service worker's copies"],
  ];
  for (const [kind, how, limit, where] of kinds) {
    // In turn, the first of each pair taking turns, so that a busier moment of the machine
    // weighs on both alike.
    const game = [];
    const yardstick = [];
    for (let i = 0; i < loads; ++i) {
      const pair = [[game, gameUrl], [yardstick, bareUrl]];
      if (i % 2) pair.reverse();
      for (const [into, url] of pair) into.push(await firstFrameMs(url, how));
    }
    const ratio = median(game) / median(yardstick);
    const name = kind.startsWith("cold") ? kind.replace("cold", "cold_load_to_first_frame")
      : "warm_load_to_first_frame";
    say(`web_${name}`, ratio, "x", "at-most", limit, "timing",
      `medians of ${loads} interleaved ${kind.replace("_10mbit", "")} loads ${where}; page ` +
      `${spread(game)} ms; yardstick: bare page with one canvas ${spread(yardstick)} ms`);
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
} finally {
  await browser.close();
  for (const { server } of [host, plain]) {
    server.kill();
    await once(server, "exit");
  }
  rmSync(root, { recursive: true, force: true });
}
