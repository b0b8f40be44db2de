// Screenshots of the page for the README, played as the tests play it:
//
//   VELQUO_SITE=build/web/site node tests/web/take_screenshots.mjs docs/screenshots/web
//
// writes load.png, lap.png, catch.png, miss.png and ended.png (docs/screenshots/web holds
// them; the window's own are beside it).
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import {
  serve, launch, openGame, waitFor, litSegment, lapRunning, pageClock, spaceAt, catchAfterLapStart,
} from "./support.mjs";

const out = process.argv[2];
if (!out) throw new Error("usage: take_screenshots.mjs FOLDER");

const server = await serve();
const browser = await launch();
try {
  const shoot = (page, name) => page.screenshot({ path: join(out, name) });

  const { context, page } = await openGame(browser, server.url);
  await shoot(page, "load.png");
  const cdp = await context.newCDPSession(page);
  const clock = await pageClock(page);
  const stopAt = clock.page + 40;
  await spaceAt(cdp, clock, stopAt);
  await sleep(100);
  const segment = await litSegment(page);
  await waitFor(page, "the lap", () => lapRunning(page));
  await sleep(300);
  await shoot(page, "lap.png");
  await spaceAt(cdp, clock, stopAt + 2300 + catchAfterLapStart[segment]);
  await waitFor(page, "the ending", () => page.evaluate(() => !document.getElementById("En").hidden), 15000);
  await sleep(1600);
  await shoot(page, "catch.png");
  await page.click("#En");
  await page.waitForSelector("#ended");
  await shoot(page, "ended.png");
  await context.close();

  const missed = await openGame(browser, server.url);
  await missed.page.keyboard.press("Space");
  await waitFor(missed.page, "the lap", () => lapRunning(missed.page));
  await waitFor(missed.page, "the lap to end", async () => !(await lapRunning(missed.page)));
  await missed.page.keyboard.press("Space");
  await waitFor(missed.page, "the miss", () =>
    missed.page.evaluate(() => !document.getElementById("En").hidden), 5000);
  await sleep(300);
  await shoot(missed.page, "miss.png");
  await missed.context.close();
} finally {
  await browser.close();
  await server.close();
}
