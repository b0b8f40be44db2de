// The page in each engine players reach it with (engines.mjs: Chromium, Firefox, WebKit),
// every row alike: the probe table at every moment of an aimed game by key, aimed games by
// mouse and by touch, the page hidden mid-lap by the engine's own hiding, and a reload with
// the server gone. The games run on the page's stepped clock, so that no driver's delay can
// make a press late; each engine plays beside the others.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { inEveryEngine } from "./engines.mjs";
import {
  serve, testSite, openStepped, waitFor, litSegment, lapRunning, step, probeShot, probesAt, inkShot,
  catchAfterLapStart, lapStartAfterStop,
} from "./support.mjs";

let site;
let server;
before(async () => {
  site = testSite();
  server = await serve(site.root);
});
after(async () => {
  await server?.close();
  site?.remove();
});

const focused = (tab) => tab.evaluate(() => document.activeElement?.id || null);
const shown = (tab, id) => tab.evaluate((id) => !document.getElementById(id)?.hidden, id);
const resultWords = (tab) => tab.evaluate(() => document.getElementById("result").textContent);
const pageErrors = (tab) => tab.evaluate(() => globalThis.velquoErrors);

async function probe(tab, moment, filter = () => true) {
  return probeShot(tab, await tab.shot(), probesAt(moment).filter(filter));
}

// Steps the page's clock 100 ms at a time, within the page, until `id` shows (at most `ms`).
async function stepUntilShown(tab, id, ms) {
  const ok = await tab.evaluate(({ id, ms }) => {
    for (let t = 0; t < ms && document.getElementById(id)?.hidden !== false; t += 100) {
      globalThis.velquoClock.step(100);
    }
    return document.getElementById(id)?.hidden === false;
  }, { id, ms });
  assert.ok(ok, `${id} did not show within ${ms} ms of the game's time`);
}

// Steps on until the CO2's lap is over, so that a Go misses.
async function stepPastTheLap(tab) {
  for (let i = 0; i < 100 && await lapRunning(tab); ++i) await step(tab, 100);
  assert.equal(await lapRunning(tab), false, "the lap ended");
}

// Tab until `id` holds the focus, as a keyboard-only player does.
async function tabTo(tab, id) {
  for (let i = 0; i < 6 && await focused(tab) !== id; ++i) await tab.key("Tab");
  assert.equal(await focused(tab), id, `Tab reaches ${id}`);
}

// Stops the meter with `press`, steps to the moment the Go that catches is due, presses Go,
// and sees the catch.
// How far into the lap the games below stop the clock, in ms of game time.
const lapTime = 300;

// Stops the meter by Space on the focused Stop and steps the clock lapTime into the lap;
// returns the meter segment it stopped on.
async function stopAndRunIntoTheLap(tab) {
  await tab.key(" ");
  const segment = await litSegment(tab);
  assert.ok(segment >= 0, "the meter stopped on one segment");
  await step(tab, lapStartAfterStop + lapTime);
  assert.ok(await lapRunning(tab), "the lap runs");
  return segment;
}

async function aimedCatch(tab, press) {
  await press("Stopu");
  const segment = await litSegment(tab);
  assert.ok(segment >= 0, "the meter stopped on one segment");
  await step(tab, lapStartAfterStop + catchAfterLapStart[segment]);
  await press("Go");
  await step(tab, 1000);
  assert.equal(await resultWords(tab), "ＣＯ２をつかまえた！");
  return segment;
}

// Colours in the forms CSS writes them, with the whole colour and the alpha each names.
const colourForms = [
  ["rgb(255, 128, 0)", [255, 128, 0], 1],
  ["rgba(0, 0, 0, 0.8)", [0, 0, 0], 0.8],
  ["rgb(0 0 0 / 40%)", [0, 0, 0], 0.4],
  ["#FF800080", [255, 128, 0], 0.5],
  ["#0f0", [0, 255, 0], 1],
  ["hsl(30deg 100% 50%)", [255, 128, 0], 1],
  ["color(srgb 0 0 1 / 0.5)", [0, 0, 255], 0.5],
  ["orange", [255, 165, 0], 1],
  ["transparent", [0, 0, 0], 0],
];

// The bold captions at two moments of the window's golden frames (the load, and the ending's
// scroll of the game that stops at 150 ms and catches with a Go at 3300 ms), each in a box of
// the scene clear of every other drawing, with the colour of its text: their ink is judged
// against the window's frame of the same moment.
const boldCaptions = {
  load: [
    { what: "the title", area: [4, 6, 400, 40], text: [0, 0, 192] },
    { what: "CO21's CO2", area: [392, 64, 75, 29], text: [255, 255, 0] },
    { what: "Soku(1)'s 中速", area: [33, 199, 32, 16], text: [0, 0, 0] },
    { what: "Soku(0)'s 高速", area: [33, 327, 32, 16], text: [0, 0, 0] },
    { what: "Stop's caption", area: [44, 410, 57, 25], text: [0, 0, 0] },
    { what: "HP's caption", area: [668, 80, 63, 27], text: [0, 0, 0] },
  ],
  "ending-scroll": [
    { what: "the thank-you's らも", area: [286, 18, 70, 44], text: [255, 0, 255] },
    { what: "the chosen 高速", area: [33, 327, 32, 16], text: [255, 0, 0] },
    { what: "もう一回's caption", area: [580, 32, 62, 26], text: [0, 0, 0] },
    { what: "おわり's caption", area: [668, 32, 62, 26], text: [0, 0, 0] },
  ],
};
const windowFrame = (moment) =>
  readFileSync(new URL(`../e2e/golden/window/${moment}.png`, import.meta.url)).toString("base64");

inEveryEngine("the page in every engine", (engine, browser) => {

  test(`${engine.name}: a game by key passes the probes at every moment: a catch, the ending, もう一回, a miss, おわり`, { timeout: 60000 }, async () => {
    const tab = await openStepped(browser(), `${server.url}stepped/`, engine.name);
    assert.deepEqual(await probe(tab, "load"), []);
    assert.equal(await focused(tab), "Stopu");
    const segment = await stopAndRunIntoTheLap(tab);
    assert.deepEqual(await probe(tab, "lap"), []);
    assert.equal(await focused(tab), "Go", "Go takes the focus when it is enabled");
    await step(tab, catchAfterLapStart[segment] - lapTime);
    await tab.key(" ");
    await step(tab, 1000);
    assert.deepEqual(await probe(tab, "catch"), []);
    assert.equal(await resultWords(tab), "ＣＯ２をつかまえた！");
    await stepUntilShown(tab, "En", 15000);
    assert.deepEqual(await probe(tab, "ending"), []);

    await tabTo(tab, "St");
    await tab.key(" ");
    await waitFor(tab, "a fresh load after もう一回", async () => !(await shown(tab, "St")));
    await step(tab, 50);
    assert.equal(await focused(tab), "Stopu", "the focus starts on Stop again");
    await tab.key("Enter");
    await step(tab, lapStartAfterStop);
    await stepPastTheLap(tab);
    await tab.key(" ");
    await step(tab, 2000);
    assert.deepEqual(await probe(tab, "miss"), []);
    assert.equal(await resultWords(tab), "ＣＯ２をのがした");
    await tabTo(tab, "En");
    await tab.key(" ");
    await waitFor(tab, "the ended notice", () => tab.evaluate(() => !!document.getElementById("ended")));
    assert.deepEqual(await pageErrors(tab), []);
    await tab.close();
  });

  // Every order of Space's or Enter's press and release against Ctrl's, Alt's or Meta's,
  // through the engine's own key path, as the window's test has them: K and k the key
  // going down and up, X and x the modifier. Shown is the script with "*" after the event
  // that clicked Stop and "v" after each that left it drawn pressed.
  test(`${engine.name}: every order of Space and Enter against Ctrl, Alt and Meta: the window's key rule`, { timeout: 90000 }, async () => {
    const cases = [
      ["KkXx", "Kv k* X x", "K* k X x"], ["KXkx", "Kv X k x", "K* X k x"],
      ["KXxk", "Kv X x k", "K* X x k"], ["XKkx", "X K k x", "X K k x"],
      ["XKxk", "X K x k", "X K x k"], ["XxKk", "X x Kv k*", "X x K* k"],
    ];
    let tab;
    let sent = 0;
    const open = async () => {
      tab = await openStepped(browser(), `${server.url}stepped/`, engine.name);
      sent = 0;
      await tab.evaluate(() => {
        globalThis.keysSeen = 0;
        for (const type of ["keydown", "keyup"]) {
          addEventListener(type, () => ++globalThis.keysSeen, { capture: true });
        }
      });
    };
    // Read once the page has handled the key event sent, which a driver may hand on later.
    const stop = async (what) => {
      ++sent;
      await waitFor(tab, `the page to see ${what}`, async () =>
        (await tab.evaluate(() => globalThis.keysSeen)) >= sent, 5000);
      return tab.evaluate(() => {
        const b = document.getElementById("Stopu");
        return { clicked: b.disabled, pressed: b.classList.contains("pressed") };
      });
    };
    await open();
    for (const modifier of ["Control", "Alt", "Meta"]) {
      for (const key of [" ", "Enter"]) {
        for (const [script, space, enter] of cases) {
          const shown = [];
          let clicked = false;
          for (const e of script) {
            const name = "Kk".includes(e) ? key : modifier;
            if (e === e.toUpperCase()) await tab.keyDown(name);
            else await tab.keyUp(name);
            const now = await stop(`${name} ${e === e.toUpperCase() ? "down" : "up"}`);
            shown.push(e + (now.clicked && !clicked ? "*" : "") + (now.pressed ? "v" : ""));
            clicked = now.clicked;
          }
          assert.equal(shown.join(" "), key === " " ? space : enter,
            `${modifier} against ${key === " " ? "Space" : key}: ${script}`);
          if (clicked) {
            await tab.close();
            await open();
          }
        }
      }
    }
    await tab.close();
  });

  test(`${engine.name}: an aimed game by mouse catches`, { timeout: 60000 }, async () => {
    const tab = await openStepped(browser(), `${server.url}stepped/`, engine.name);
    await aimedCatch(tab, (id) => tab.click(id));
    assert.deepEqual(await probe(tab, "catch"), []);
    assert.deepEqual(await pageErrors(tab), []);
    await tab.close();
  });

  test(`${engine.name}: an aimed game by touch catches`, {
    timeout: 60000, skip: engine.touch ? false : `${engine.name}'s driver sends no real touch`,
  }, async () => {
    const tab = await openStepped(browser(), `${server.url}stepped/`, engine.name, { touch: true });
    await aimedCatch(tab, (id) => tab.tap(id));
    assert.deepEqual(await probe(tab, "catch"), []);
    assert.deepEqual(await pageErrors(tab), []);
    await tab.close();
  });

  test(`${engine.name}: a screen reader reads the blinking comment once, for the whole of its blinking`, { timeout: 60000 }, async () => {
    const tab = await openStepped(browser(), `${server.url}stepped/`, engine.name);
    const texts = () => tab.evaluate(() => [...document.querySelectorAll("#labels p")].map((p) => p.textContent));
    const atLoad = await texts();
    await tab.key(" ");
    // Every 10 ms for 4 s after Stop: the texts the page lists that it did not list at the load.
    const seen = await tab.evaluate((atLoad) => {
      const steps = [];
      for (let t = 10; t <= 4000; t += 10) {
        globalThis.velquoClock.step(10);
        steps.push([...document.querySelectorAll("#labels p")].map((p) => p.textContent)
          .filter((text) => !atLoad.includes(text)));
      }
      return steps;
    }, atLoad);
    const comments = [...new Set(seen.flat())];
    assert.equal(comments.length, 1, `one comment is read after Stop: ${JSON.stringify(comments)}`);
    const listed = seen.map((now) => now.includes(comments[0]));
    const from = listed.indexOf(true);
    const to = listed.lastIndexOf(true);
    const gaps = listed.slice(from, to + 1).flatMap((on, i) => (on ? [] : [(from + i + 1) * 10]));
    assert.deepEqual(gaps, [], `${comments[0]} is read from ${(from + 1) * 10} ms to ${(to + 1) * 10} ms after Stop, ` +
      "but not at the moments listed, while it blinks");
    assert.ok(to - from >= 290 && to < listed.length - 1,
      `${comments[0]} is read for its 3 s of blinking and then no more (${(from + 1) * 10} to ${(to + 1) * 10} ms)`);
    await tab.close();
  });

  test(`${engine.name}: every bold caption carries the window's ink, within 10 %`, { timeout: 60000 }, async () => {
    const tab = await openStepped(browser(), `${server.url}stepped/`, engine.name);
    const off = [];
    const judge = async (moment) => {
      const boxes = boldCaptions[moment];
      const shown = await inkShot(tab, await tab.shot(), boxes);
      const window = await inkShot(tab, windowFrame(moment), boxes);
      off.push(...boxes.map(({ what }, i) => ({ what, ratio: shown[i] / window[i] }))
        .filter(({ ratio }) => !(Math.abs(ratio - 1) <= 0.1))
        .map(({ what, ratio }) => `${moment}, ${what}: ${ratio.toFixed(2)} x the window's ink`));
    };
    await judge("load");
    await step(tab, 100);
    await tab.key(" ");
    await step(tab, 3150);
    await tab.key(" ");
    await step(tab, 5650);
    await judge("ending-scroll");
    assert.deepEqual(off, []);
    await tab.close();
  });

  test(`${engine.name}: colours as the form means them: whole on the buttons, and read from every CSS form`, { timeout: 60000 }, async () => {
    const tab = await openStepped(browser(), `${server.url}stepped/`, engine.name);
    const captions = await tab.evaluate(() => Object.fromEntries(["Stopu", "Go"].map((id) =>
      [id, getComputedStyle(document.getElementById(id)).color])));
    // Stop is enabled at the load, Go disabled: its caption is the engine's grey, opaque.
    assert.equal(captions.Stopu, "rgb(0, 0, 0)", "Stop's caption is whole black");
    const grey = /^rgb\((\d+), \1, \1\)$/.exec(captions.Go);
    assert.ok(grey && grey[1] >= 96 && grey[1] <= 160, `Go's disabled caption ${captions.Go} is an opaque grey`);
    const module = `${server.url}stepped/colours.js`;
    const read = await tab.evaluate(async ({ module, cases }) => {
      const { readColour } = await import(module);
      return cases.map(([css]) => readColour(css));
    }, { module, cases: colourForms });
    const wrong = colourForms.filter(([, rgb, alpha], i) => Math.abs(read[i].alpha - alpha) > 0.01 ||
      (alpha > 0 && read[i].rgb.some((v, k) => Math.abs(v - rgb[k]) > 1)));
    assert.deepEqual(wrong.map(([css]) => `${css}: ${JSON.stringify(read[colourForms.findIndex(([c]) => c === css)])}`), []);
    await tab.close();
  });

  test(`${engine.name}: a page hidden mid-lap (${engine.hiding}) keeps the lap where it was, and a Go at its moment still catches`, { timeout: 60000 }, async () => {
    const tab = await openStepped(browser(), `${server.url}stepped/`, engine.name);
    const segment = await stopAndRunIntoTheLap(tab);
    const scene = () => tab.evaluate(() => document.getElementById("canvas").toDataURL());
    const before = await scene();

    await tab.hide();
    await waitFor(tab, `${engine.hiding} to hide the page`, () => tab.evaluate(() => document.hidden));
    // Hidden for longer than the whole lap: it waits for the player.
    await step(tab, 5000);
    await tab.show();
    await waitFor(tab, "the page to show again", () => tab.evaluate(() => !document.hidden));
    await step(tab, 0);
    assert.ok(await lapRunning(tab), "the lap still runs");
    assert.equal(await scene(), before, "the CO2 is where it was when the page was hidden");

    // Every timer kept its phase: the Go that catches comes as long after the stop as
    // ever, less the time the page was hidden.
    await step(tab, catchAfterLapStart[segment] - lapTime);
    assert.equal(await focused(tab), "Go");
    await tab.key(" ");
    await step(tab, 1000);
    assert.deepEqual(await probe(tab, "catch"), []);
    assert.deepEqual(await pageErrors(tab), []);
    await tab.close();
  });

  test(`${engine.name}: after one visit the page reloads and plays with the server gone`, { timeout: 60000 }, async () => {
    // A server of its own, on an origin of its own, to take away.
    const own = await serve(site.root);
    let tab;
    try {
      tab = await browser().open(own.url);
      // Asked once, and answered in the page when the worker takes it (or not in 20 s).
      const taken = await tab.evaluate(() => navigator.serviceWorker.controller !== null ||
        new Promise((resolve) => {
          navigator.serviceWorker.addEventListener("controllerchange", () => resolve(true));
          setTimeout(() => resolve(navigator.serviceWorker.controller !== null), 20000);
        }));
      assert.ok(taken, "the service worker took the page within 20 s of its load");
    } finally {
      await own.close();
    }
    await tab.reload();
    await waitFor(tab, "Stop to show, offline", () =>
      tab.evaluate(() => !!document.querySelector("#Stopu:not([hidden])")), 20000);
    const lit = await litSegment(tab);
    await waitFor(tab, "the meter to climb, offline", async () => {
      const now = await litSegment(tab);
      return now >= 0 && now !== lit;
    });
    const offline = await tab.evaluate(() => ({
      controlled: navigator.serviceWorker.controller !== null,
      faces: [...document.fonts].map((f) => f.status),
    }));
    assert.deepEqual(offline, { controlled: true, faces: ["loaded", "loaded"] },
      "the reload came through the worker, both faces with it");
    await tab.close();
  });
});
