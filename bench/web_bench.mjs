// The page's figures, measured in Debian's headless chromium over the DevTools protocol:
//
//   node bench/web_bench.mjs <site folder> <bare page>
//
// prints one figure a line for bench/run.sh to judge, as
//
//   <name> <value> <unit> at-most|at-least <limit> timing|correctness <note>
//
// - page load to the first drawn frame, against the bare page (one canvas, one fill) loaded
//   in turn with it: cold, in a fresh browser context, and warm, from the browser's cache;
// - the wasm module and the whole page without its fonts, compressed with gzip -9;
// - a full redraw in the meter phase and in the jump, from the page's own paint measures;
// - the renderer's main-thread time in the meter phase, as a share of one core.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readdirSync, readFileSync, statSync, symlinkSync, copyFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { gzipSync } from "node:zlib";
import { setTimeout as sleep } from "node:timers/promises";
import { createRequire } from "node:module";

const require = createRequire(resolve("tests/web/package.json"));
const { chromium } = require("playwright-core");

const [site, bare] = process.argv.slice(2).map((p) => resolve(p));
const loads = 10;

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}
const fixed = (x) => Number(x.toPrecision(3));
const spread = (xs) => `${fixed(Math.min(...xs))}/${fixed(median(xs))}/${fixed(Math.max(...xs))}`;
function say(name, value, unit, bound, limit, weight, note) {
  console.log([name, fixed(value), unit, bound, limit, weight, note].join(" "));
}

// The page and the bare page side by side in one served folder.
const root = mkdtempSync(join(tmpdir(), "velquo-web-bench-"));
symlinkSync(site, join(root, "game"));
copyFileSync(bare, join(root, "bare.html"));
const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
  "--directory", root], { stdio: ["ignore", "pipe", "ignore"] });
const port = await new Promise((done) => server.stdout.on("data", (d) => {
  const m = /port (\d+)/.exec(String(d));
  if (m) done(m[1]);
}));
const base = `http://127.0.0.1:${port}/`;

const browser = await chromium.launch({
  executablePath: process.env.VELQUO_CHROMIUM || "/usr/bin/chromium",
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});

// Cold: a fresh context, nothing cached. Warm: the second load of the same context, with the
// wasm module and the fonts in the browser's cache, as a returning player has them.
async function firstFrameMs(url, { warm }) {
  const context = await browser.newContext({ viewport: { width: 900, height: 650 } });
  const page = await context.newPage();
  await page.goto(url);
  if (warm) await page.goto(url);
  const ms = await page.evaluate(() => new Promise((done) => {
    const seen = () => performance.getEntriesByName("velquo-first-frame")[0];
    const wait = () => (seen() ? done(seen().startTime) : requestAnimationFrame(wait));
    wait();
  }));
  await context.close();
  return ms;
}

try {
  for (const warm of [false, true]) {
    // In turn, so that a busier moment of the machine weighs on both alike.
    const game = [];
    const yardstick = [];
    for (let i = 0; i < loads; ++i) {
      game.push(await firstFrameMs(`${base}game/`, { warm }));
      yardstick.push(await firstFrameMs(`${base}bare.html`, { warm }));
    }
    const ratio = median(game) / median(yardstick);
    const kind = warm ? "warm" : "cold";
    say(`web_${kind}_load_to_first_frame`, ratio, "x", "at-most", 1.5, "timing",
      `medians of ${loads} interleaved ${kind} loads; page ${spread(game)} ms; ` +
      `yardstick: bare page with one canvas ${spread(yardstick)} ms`);
  }

  const gz = (file) => gzipSync(readFileSync(file), { level: 9 }).length;
  const files = (dir) => readdirSync(dir).flatMap((f) => {
    const p = join(dir, f);
    return statSync(p).isDirectory() ? files(p) : [p];
  });
  const all = files(site);
  const fonts = all.filter((f) => f.startsWith(join(site, "fonts")));
  const page = all.filter((f) => !fonts.includes(f));
  const kb = (bytes) => bytes / 1024;
  say("web_wasm_size", kb(gz(join(site, "velquo.wasm"))), "KB", "at-most", 1024, "timing",
    `gzip -9; ${fixed(kb(statSync(join(site, "velquo.wasm")).size))} KB as served`);
  const pageBytes = page.reduce((n, f) => n + gz(f), 0);
  const fontBytes = fonts.reduce((n, f) => n + gz(f), 0);
  say("web_page_size", kb(pageBytes), "KB", "at-most", 1024, "timing",
    `gzip -9 of ${page.length} files without the fonts; the fonts and licences add ` +
    `${fixed(kb(fontBytes))} KB`);

  // The renderer's main-thread time over 5 s, as a share of one core.
  const cpuOver5s = async (cdp) => {
    await cdp.send("Performance.enable");
    const taskSeconds = async () => (await cdp.send("Performance.getMetrics")).metrics
      .find((m) => m.name === "TaskDuration").value;
    await sleep(1000);
    const cpu0 = await taskSeconds();
    const t0 = performance.now();
    await sleep(5000);
    return ((await taskSeconds()) - cpu0) / ((performance.now() - t0) / 1000) * 100;
  };
  const bareContext = await browser.newContext({ viewport: { width: 900, height: 650 } });
  const bareTab = await bareContext.newPage();
  await bareTab.goto(`${base}bare.html?meter`);
  const bareCpu = await cpuOver5s(await bareContext.newCDPSession(bareTab));
  await bareContext.close();

  // One game: the paints of the meter phase, then of the jump.
  const context = await browser.newContext({ viewport: { width: 900, height: 650 } });
  const tab = await context.newPage();
  await tab.addInitScript(() => {
    window.paints = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.paints.push([e.startTime, e.duration]);
    }).observe({ entryTypes: ["measure"] });
  });
  await tab.goto(`${base}game/`);
  await tab.waitForFunction(() => window.paints.length > 0);
  const cdp = await context.newCDPSession(tab);
  const cpu = await cpuOver5s(cdp);
  say("web_cpu_meter_phase", cpu, "%", "at-most", 3, "timing",
    "the renderer's main thread, of one core, over 5 s; yardstick: the bare canvas " +
    `changing one box every 30 ms ${fixed(bareCpu)} %`);
  const meterPaints = await tab.evaluate(() => window.paints.map(([, d]) => d));
  const full = meterPaints.slice(-200);
  say("web_paint_full", median(full), "ms", "at-most", 2, "timing",
    `median of ${full.length} whole-scene paints in the meter phase, ${spread(full)} ms`);

  await tab.keyboard.press("Space");
  await tab.waitForFunction(() => document.activeElement?.id === "Go", null, { timeout: 10000 });
  const goAt = await tab.evaluate(() => performance.now());
  await tab.keyboard.press("Space");
  await sleep(1500);
  const jump = await tab.evaluate((goAt) => window.paints.filter(([t]) => t > goAt)
    .slice(0, 60).map(([, d]) => d), goAt);
  say("web_paint_hero_step", median(jump), "ms", "at-most", 2, "timing",
    `median of the ${jump.length} paints after Go while Hero jumps; the page paints the ` +
    "whole scene each frame");
  await context.close();
} finally {
  await browser.close();
  server.kill();
  await once(server, "exit");
  rmSync(root, { recursive: true, force: true });
}
