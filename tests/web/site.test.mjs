// The page as a host serves it: what a first visit costs, the game offline after it, the
// server's answers and the page's content policy, the faces' cuts against every text the page
// can show, and a browser without JavaScript or WebAssembly.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { request } from "node:http";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import {
  site, serve, launch, waitFor, litSegment, faceCharacters, missingGlyphs,
} from "./support.mjs";

// The goal for every byte a first visit transfers, fonts included, compressed as served.
const firstVisitBudget = 250 * 1024;
const gothic = "ＭＳ Ｐゴシック";
const pop = "HG創英角ﾎﾟｯﾌﾟ体";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const namedByContent = /\.[0-9a-f]{10}\.[a-z0-9]+$/;

test("a first visit costs under 250 KB as served, leaves the page installable, and after it the game plays with the server gone", { timeout: 60000 }, async () => {
  // A server of its own, whose log holds this visit alone.
  const server = await serve();
  const context = await browser.newContext({ viewport: { width: 900, height: 650 } });
  const page = await context.newPage();
  const answers = [];
  page.on("response", (r) => answers.push(r));
  await page.goto(server.url);
  await page.waitForFunction(() => performance.getEntriesByName("velquo-first-frame").length > 0);
  assert.ok(await page.evaluate(() => Promise.race([navigator.serviceWorker.ready.then(() => true),
    new Promise((resolve) => setTimeout(() => resolve(false), 10000))])), "the service worker is active");

  // The browser's own verdict on the manifest, its icons and the worker; the test's contexts
  // are incognito, where nothing is ever installed.
  const cdp = await context.newCDPSession(page);
  assert.deepEqual((await cdp.send("Page.getAppManifest")).errors, [], "the manifest parses cleanly");
  const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
  assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== "in-incognito"), [],
    "a phone could install the page");

  const sent = server.answers();
  const bytes = sent.reduce((n, a) => n + a.bytes, 0);
  const list = sent.map((a) => `${a.path} ${a.status} ${a.bytes}`).join(", ");
  assert.ok(bytes <= firstVisitBudget, `the first visit cost ${bytes} bytes: ${list}`);
  assert.ok(sent.some((a) => a.path.endsWith(".wasm")) && sent.some((a) => a.path.endsWith(".woff2")),
    `the visit fetched the core and the faces: ${list}`);

  // The browser's own view of the answers: every file named after its content is kept for a
  // year, the page is asked again each visit, and every text and the core come as brotli.
  for (const r of answers) {
    const path = new URL(r.url()).pathname;
    const h = await r.allHeaders();
    const cache = namedByContent.test(path) ? "public, max-age=31536000, immutable" : "no-cache";
    assert.equal(h["cache-control"], cache, path);
    if (/(\/|\.html|\.js|\.css|\.wasm)$/.test(path)) assert.equal(h["content-encoding"], "br", path);
  }
  const document = answers.find((r) => new URL(r.url()).pathname === "/");
  assert.match((await document.allHeaders())["content-security-policy"],
    /script-src 'self' 'wasm-unsafe-eval';/);

  await server.close();
  await page.reload();
  await page.waitForFunction(() => document.querySelector("#Stopu:not([hidden])"));
  await waitFor(page, "the meter to climb offline", async () => (await litSegment(page)) >= 0);
  await page.keyboard.press("Space");
  await sleep(100);
  const stopped = await litSegment(page);
  await sleep(200);
  assert.ok(stopped >= 0 && (await litSegment(page)) === stopped, "Space stops the meter offline");
  await context.close();
});

// Asks the server for a path exactly as written, without a browser tidying it first.
function ask(url, path, headers = {}) {
  return new Promise((resolve, reject) => {
    const r = request(new URL(url), { path, headers }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    r.on("error", reject);
    r.end();
  });
}

test("the server: encodings as accepted, 304 while unchanged, no listings, nothing outside the folder, and the policy blocks inline script", { timeout: 60000 }, async () => {
  const server = await serve();
  const page = await ask(server.url, "/", { "accept-encoding": "gzip" });
  assert.equal(page.headers["content-encoding"], "gzip");
  const plain = await ask(server.url, "/index.html");
  assert.equal(plain.headers["content-encoding"], undefined);
  assert.match(plain.body.toString(), /^<!doctype html>/);
  const again = await ask(server.url, "/index.html", { "if-none-match": plain.headers.etag });
  assert.equal(again.status, 304);
  for (const path of ["/fonts/", "/fonts", "/../web/page/index.html", "/%2e%2e/CMakeLists.txt",
    "/index.html.br", "/.hidden", "/fonts/../../../etc/passwd"]) {
    assert.equal((await ask(server.url, path)).status, 404, path);
  }

  const context = await browser.newContext();
  const tab = await context.newPage();
  await tab.goto(server.url);
  const blocked = await tab.evaluate(() => new Promise((resolve) => {
    document.addEventListener("securitypolicyviolation", (e) => resolve(e.violatedDirective));
    const s = document.createElement("script");
    s.textContent = "window.injected = true";
    document.head.append(s);
  }));
  assert.equal(blocked, "script-src-elem");
  assert.equal(await tab.evaluate(() => window.injected), undefined);
  await context.close();
  await server.close();
});

test("every character the page can show has its glyph in its face's cut", { timeout: 60000 }, async () => {
  const server = await serve();
  const context = await browser.newContext({ viewport: { width: 900, height: 650 } });
  // Every text the page draws on its canvases, with the font it asks for.
  await context.addInitScript(() => {
    window.drawnTexts = [];
    for (const kind of [CanvasRenderingContext2D, OffscreenCanvasRenderingContext2D]) {
      const fillText = kind.prototype.fillText;
      kind.prototype.fillText = function (text, ...at) {
        window.drawnTexts.push([this.font, String(text)]);
        return fillText.call(this, text, ...at);
      };
    }
  });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => document.querySelector("#Stopu:not([hidden])"));
  await waitFor(page, "the meter to climb", async () => (await litSegment(page)) >= 0);
  const faces = await faceCharacters(page);
  assert.deepEqual([...faces.keys()].sort(), [pop, gothic].sort());

  // What the game's own form can show, listed by the build's tool from the same core.
  const tool = process.env.VELQUO_PAGE_TEXTS || join(site, "..", "web", "velquo_page_texts.js");
  const listed = JSON.parse(execFileSync("node", [tool], { encoding: "utf8" })).faces;
  const family = (font) => /"([^"]+)"/.exec(font)[1];
  const texts = [
    ...listed.gothic.map((t) => [gothic, t]),
    ...listed.pop.map((t) => [pop, t]),
    ...(await page.evaluate(() => window.drawnTexts)).map(([font, t]) => [family(font), t]),
    ...await page.$$eval("#buttons button", (bs) => bs.map((b) => [getComputedStyle(b).fontFamily, b.textContent])),
    // The page's own notices, shown in the gothic face.
    ...await page.$$eval(".notice", (ps) => ps.map((p) => [getComputedStyle(p).fontFamily, p.textContent])),
  ].map(([f, t]) => [f.startsWith('"') ? family(f) : f, t]);
  assert.ok(texts.some(([, t]) => t === "ざんねん") && texts.some(([, t]) => t.includes("WebAssembly")),
    "the captions and the notices are among the texts");
  assert.deepEqual(missingGlyphs(faces, texts), []);
  await context.close();
  await server.close();
});

test("without JavaScript, or without WebAssembly, the page says so in Japanese and English", { timeout: 60000 }, async () => {
  const server = await serve();
  const cases = [
    { what: "no JavaScript", options: { javaScriptEnabled: false }, says: /JavaScript が必要です。[\s\S]*needs JavaScript/ },
    { what: "no WebAssembly", init: () => delete window.WebAssembly, says: /WebAssembly を使えない[\s\S]*cannot run WebAssembly/ },
  ];
  for (const { what, options, init, says } of cases) {
    const context = await browser.newContext(options);
    if (init) await context.addInitScript(init);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.goto(server.url);
    await waitFor(page, `the notice for ${what}`, async () => says.test(await page.locator("body").innerText()));
    if (init) assert.equal(await page.locator("#scene").count(), 0, `${what}: no empty scene is left`);
    const faces = await faceCharacters(page);
    const notice = await page.locator(".notice:visible").innerText();
    assert.deepEqual(missingGlyphs(faces, [[gothic, notice]]), [], what);
    assert.deepEqual(errors, [], what);
    await context.close();
  }
  await server.close();
});
