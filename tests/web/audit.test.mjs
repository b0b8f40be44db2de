// The page as axe-core audits it, at every moment a player meets: the load, the lap, a catch,
// the ending, the ended page, a miss, and the notices without JavaScript and without
// WebAssembly. Each moment shows no violation of any rule axe runs by default.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import {
  serve, launch, openGame, step, waitFor, litSegment, lapRunning, catchAfterLapStart,
  lapStartAfterStop,
} from "./support.mjs";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

let server;
let browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// axe's violations on the page as it stands, one line each: the rule and where it fails.
// With the page's scripts off its timers never fire, and axe waits on them only to yield.
async function violations(page, { scriptsOff = false } = {}) {
  if (scriptsOff) {
    await page.evaluate(() => {
      window.setTimeout = (f) => {
        Promise.resolve().then(f);
        return 0;
      };
      window.clearTimeout = () => {};
    });
  }
  // Through the driver, which the page's content policy does not govern.
  await page.evaluate(axeSource);
  return page.evaluate(async () => (await globalThis.axe.run(document)).violations
    .flatMap((v) => v.nodes.map((n) => `${v.id} (${v.impact}) at ${n.target.join(" ")}: ${v.help}`)));
}

const buttonShown = (page, id) => page.evaluate((id) => !document.getElementById(id)?.hidden, id);

test("axe finds nothing at the load, the lap, a catch, the ending and the ended page", { timeout: 60000 }, async () => {
  const { context, page, errors } = await openGame(browser, server.url, { stepped: true });
  assert.deepEqual(await violations(page), [], "at the load");
  await page.keyboard.press("Space");
  const segment = await litSegment(page);
  assert.ok(segment >= 0, "the meter stopped on one segment");
  const lapTime = 300;
  await step(page, lapStartAfterStop + lapTime);
  assert.ok(await lapRunning(page), "the lap runs");
  assert.deepEqual(await violations(page), [], "in the lap");
  await step(page, catchAfterLapStart[segment] - lapTime);
  await page.keyboard.press("Space");
  await step(page, 1000);
  assert.equal(await page.getByRole("status").innerText(), "ＣＯ２をつかまえた！");
  assert.deepEqual(await violations(page), [], "at the catch");
  for (let waited = 0; waited < 15000 && !(await buttonShown(page, "En")); waited += 100) await step(page, 100);
  assert.ok(await buttonShown(page, "En"), "the ending's buttons show");
  assert.deepEqual(await violations(page), [], "at the ending");
  await page.click("#En");
  await page.waitForSelector("#ended");
  assert.deepEqual(await violations(page), [], "on the ended page");
  assert.deepEqual(errors, []);
  await context.close();
});

test("axe finds nothing at a miss", { timeout: 60000 }, async () => {
  const { context, page, errors } = await openGame(browser, server.url, { stepped: true });
  await page.keyboard.press("Space");
  await step(page, lapStartAfterStop);
  for (let waited = 0; waited < 6000 && (await lapRunning(page)); waited += 100) await step(page, 100);
  await page.keyboard.press("Space");
  for (let waited = 0; waited < 6000 && !(await buttonShown(page, "En")); waited += 100) await step(page, 100);
  assert.equal(await page.getByRole("status").innerText(), "ＣＯ２をのがした");
  assert.deepEqual(await violations(page), [], "at the miss");
  assert.deepEqual(errors, []);
  await context.close();
});

test("axe finds nothing on the notices without JavaScript and without WebAssembly", { timeout: 60000 }, async () => {
  for (const what of ["no JavaScript", "no WebAssembly"]) {
    const context = await browser.newContext();
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    // The driver's own scripts still run with the page's off.
    const scriptsOff = what === "no JavaScript";
    if (scriptsOff) await cdp.send("Emulation.setScriptExecutionDisabled", { value: true });
    else await context.addInitScript(() => delete window.WebAssembly);
    await page.goto(server.url);
    await waitFor(page, `the notice for ${what}`, () => page.evaluate(() =>
      [...document.querySelectorAll(".notice")].filter((p) => p.checkVisibility()).length === 1));
    assert.deepEqual(await violations(page, { scriptsOff }), [], what);
    await context.close();
  }
});
