// A returning player across a release that reaches the host out of order: the next version's
// files and its worker first, its page last, as a plain copy may write them. Every visit plays
// one whole version, and the last, offline with the browser's HTTP cache emptied, plays the
// new one from the worker's copies alone.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, cpSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { site, serve, launch, waitFor, litSegment } from "./support.mjs";

let browser;
let scratch;
before(async () => {
  browser = await launch();
  scratch = mkdtempSync(join(tmpdir(), "velquo-deploy-"));
});
after(async () => {
  await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// The next release: the site made again from the build's own recipe, with one rule added to
// the style sheet, so that the sheet, the page naming it and the worker all change.
function nextRelease(into) {
  const recipe = process.env.VELQUO_SITE_ARGUMENTS || join(site, "..", "site.arguments");
  const lines = readFileSync(recipe, "utf8").split("\n").filter(Boolean);
  const sheet = lines.find((l) => l.endsWith("/velquo.css"));
  const changed = join(scratch, "sheet", "velquo.css");
  mkdirSync(dirname(changed), { recursive: true });
  writeFileSync(changed, `${readFileSync(sheet, "utf8")}\nhtml {\n  background: #ffffc0;\n}\n`);
  const args = lines.map((l, i) => (l === sheet ? changed : lines[i - 1] === "--out" ? into : l));
  const makeSite = fileURLToPath(new URL("../../web/make_site.py", import.meta.url));
  execFileSync("/usr/bin/python3", [makeSite, ...args], { stdio: ["ignore", "ignore", "inherit"] });
}

const everyFile = (folder) => readdirSync(folder, { recursive: true, withFileTypes: true })
  .filter((e) => e.isFile()).map((e) => relative(folder, join(e.parentPath, e.name)));
const isPage = (f) => /^index\.html(\.br|\.gz)?$/.test(f);
function upload(from, to, files) {
  for (const f of files) {
    mkdirSync(dirname(join(to, f)), { recursive: true });
    copyFileSync(join(from, f), join(to, f));
  }
}

// What one visit played: the style sheet its page names (which tells the versions apart), every
// file it loaded, the worker's caches, the requests that failed; once the meter climbs.
async function visit(context, url) {
  const page = await context.newPage();
  const failed = [];
  page.on("requestfailed", (r) => failed.push(new URL(r.url()).pathname));
  await page.goto(url);
  await waitFor(page, "the scene", () => page.evaluate(() => !!document.querySelector("#Stopu:not([hidden])")))
    .catch((e) => {
      throw new Error(`${e.message}; the requests that failed: ${failed.join(", ")}`);
    });
  await waitFor(page, "the meter to climb", async () => (await litSegment(page)) >= 0);
  const seen = await page.evaluate(async () => ({
    sheet: new URL(document.querySelector("link[rel=stylesheet]").href).pathname.split("/").pop(),
    loaded: performance.getEntriesByType("resource").map((e) => new URL(e.name).pathname.split("/").pop()),
    fonts: [...document.fonts].map((f) => f.status),
  }));
  return { page, failed, ...seen };
}

// The worker settled: none installing or waiting, and the caches are those of `versions`.
async function settled(page, what, versions) {
  const caches = () => page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const busy = !registration?.active || registration.installing || registration.waiting;
    return busy ? null : (await self.caches.keys()).sort();
  });
  await waitFor(page, what, async () => JSON.stringify(await caches()) === JSON.stringify(versions), 20000)
    .catch(async (e) => {
      throw new Error(`${e.message}: the caches are ${JSON.stringify(await caches())}`);
    });
}

// How the worker's attempt to install the host's new sw.js ends: "redundant" when refused,
// "installed" or later when taken. The visit's own update check may have begun it already.
function installAttempt(page) {
  return page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    const outcome = (worker) => new Promise((resolve) => {
      const check = () => worker.state !== "installing" && worker.state !== "parsed" && resolve(worker.state);
      worker.addEventListener("statechange", check);
      check();
    });
    const deadline = new Promise((resolve) => setTimeout(() => resolve("no install attempt within 20 s"), 20000));
    if (r.installing) return Promise.race([outcome(r.installing), deadline]);
    const found = new Promise((resolve) => r.addEventListener("updatefound", () => resolve(r.installing), { once: true }));
    r.update().catch(() => null);
    return Promise.race([found.then(outcome), deadline]);
  });
}

test("a release uploaded page last: every visit plays one whole version, and offline the new one", { timeout: 120000 }, async () => {
  const a = site;
  const b = join(scratch, "b");
  nextRelease(b);
  const host = join(scratch, "host");
  cpSync(a, host, { recursive: true });
  const version = (folder) => `velquo-${/const version="([0-9a-f]+)"/.exec(readFileSync(join(folder, "sw.js"), "utf8"))[1]}`;
  const sheetOf = (folder) => readdirSync(folder).find((f) => /^velquo\.[0-9a-f]{10}\.css$/.test(f));
  const files = { [sheetOf(a)]: new Set(everyFile(a).map((f) => f.split("/").pop())),
    [sheetOf(b)]: new Set(everyFile(b).map((f) => f.split("/").pop())) };
  assert.notEqual(sheetOf(a), sheetOf(b), "the two releases differ");
  assert.notEqual(version(a), version(b));

  const server = await serve(host);
  const context = await browser.newContext({ viewport: { width: 900, height: 650 } });
  const cdp = await context.newCDPSession(await context.newPage());
  const played = [];
  const play = async (when) => {
    const seen = await visit(context, server.url);
    const mixed = seen.loaded.filter((f) => !files[seen.sheet].has(f));
    assert.deepEqual(mixed, [], `${when}: the page of ${seen.sheet} loaded another version's files`);
    assert.deepEqual(seen.failed, [], `${when}: requests failed`);
    assert.ok(seen.fonts.every((s) => s === "loaded"), `${when}: both faces loaded (${seen.fonts})`);
    played.push(seen.sheet);
    return seen.page;
  };

  let page = await play("the first visit");
  await settled(page, "the first version's worker", [version(a)]);
  await page.close();

  upload(b, host, everyFile(b).filter((f) => !isPage(f)));
  page = await play("the visit with the new files and worker but the old page");
  // The new worker, fetched at this visit, refuses the old page: the old version stays whole.
  assert.equal(await installAttempt(page), "redundant", "the new worker installed beside the old page");
  await settled(page, "the old version's worker, after the refusal", [version(a)]);
  await page.close();

  upload(b, host, everyFile(b).filter(isPage));
  page = await play("the visit after the page came");
  await settled(page, "the new version's worker", [version(b)]);
  await page.close();

  await server.close();
  await cdp.send("Network.clearBrowserCache");
  page = await play("the visit offline, with the HTTP cache emptied");
  await page.close();
  assert.deepEqual(played, [sheetOf(a), sheetOf(a), sheetOf(a), sheetOf(b)]);
  await context.close();
});
