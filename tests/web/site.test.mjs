// The page as a host serves it: what a first visit costs, the game offline after it, the
// server's answers and the page's content policy, the faces' cuts against every text the page
// can show, and a browser without JavaScript or WebAssembly.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { request } from "node:http";
import { readdirSync } from "node:fs";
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
  // A server of its own, whose log holds this visit alone, with the page under a path of its
  // own as on a host that keeps other pages beside it.
  const server = await serve(site, { at: "/games/velquo/" });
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
  const document = answers.find((r) => new URL(r.url()).pathname === "/games/velquo/");
  assert.match((await document.allHeaders())["content-security-policy"],
    /script-src 'self' 'wasm-unsafe-eval';/);

  // Offline with nothing in the browser's HTTP cache: the game plays from the worker's copies
  // alone, and every file it asks for is among them.
  await server.close();
  await cdp.send("Network.clearBrowserCache");
  const failed = [];
  page.on("requestfailed", (r) => failed.push(new URL(r.url()).pathname));
  await page.reload();
  await waitFor(page, "the scene offline", () => page.evaluate(() => !!document.querySelector("#Stopu:not([hidden])")))
    .catch((e) => {
      throw new Error(`${e.message}; the requests that failed offline: ${failed.join(", ")}`);
    });
  await waitFor(page, "the meter to climb offline", async () => (await litSegment(page)) >= 0);
  await page.keyboard.press("Space");
  await sleep(100);
  const stopped = await litSegment(page);
  await sleep(200);
  assert.ok(stopped >= 0 && (await litSegment(page)) === stopped, "Space stops the meter offline");
  assert.ok(await page.evaluate(() => [...document.fonts].every((f) => f.status === "loaded")),
    "both faces loaded offline");
  assert.deepEqual(failed, [], "offline, every file the page asked for came from the worker");
  await context.close();
});

// Asks the server for a path exactly as written, without a browser tidying it first.
function ask(url, path, headers = {}, method = "GET") {
  return new Promise((resolve, reject) => {
    const r = request(new URL(url), { path, headers, method }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    r.on("error", reject);
    r.end();
  });
}

// The site's own files by kind: the name of one of each in the built folder.
function fileOf(pattern) {
  const found = readdirSync(site, { recursive: true }).find((f) => pattern.test(f));
  assert.ok(found, `the site holds a file like ${pattern}`);
  return `/${found}`;
}

test("the server: encodings as the browser weighs them, one answer per encoding, types and caching by name, 304s, ranges, nothing else", { timeout: 60000 }, async () => {
  const server = await serve();
  const policy = /^default-src 'none'; script-src 'self' 'wasm-unsafe-eval';/;
  const wasm = fileOf(/^velquo\.[0-9a-f]{10}\.wasm$/);
  const face = fileOf(/^fonts\/velquo-gothic\.[0-9a-f]{10}\.woff2$/);
  const picture = fileOf(/^art\/FaceTry\.[0-9a-f]{10}\.gif$/);
  const year = "public, max-age=31536000, immutable";
  // [path, accepted encodings, the encoding sent, its type, its caching]
  const files = [
    ["/", "br, gzip", "br", "text/html; charset=utf-8", "no-cache"],
    ["/", "gzip, deflate", "gzip", "text/html; charset=utf-8", "no-cache"],
    ["/", "br;q=0, gzip", "gzip", "text/html; charset=utf-8", "no-cache"],
    ["/", "br;q=0, gzip;q=0", undefined, "text/html; charset=utf-8", "no-cache"],
    ["/index.html", undefined, undefined, "text/html; charset=utf-8", "no-cache"],
    ["/sw.js", "br", "br", "text/javascript; charset=utf-8", "no-cache"],
    ["/velquo.webmanifest", "br", "br", "application/manifest+json; charset=utf-8", "no-cache"],
    [wasm, "br, gzip", "br", "application/wasm", year],
    [wasm, undefined, undefined, "application/wasm", year],
    [face, "br, gzip", undefined, "font/woff2", year],
    [picture, "br, gzip", undefined, "image/gif", year],
  ];
  for (const [path, accepted, encoding, type, cache] of files) {
    const what = `${path} for ${accepted ?? "no Accept-Encoding"}`;
    const { status, headers } = await ask(server.url, path, accepted ? { "accept-encoding": accepted } : {});
    assert.equal(status, 200, what);
    assert.equal(headers["content-encoding"], encoding, what);
    // A cache between host and player keeps the answers for each encoding apart, the plain
    // one included: it never hands brotli to a browser that did not ask for it.
    assert.equal(headers.vary, "Accept-Encoding", what);
    assert.equal(headers["content-type"], type, what);
    assert.equal(headers["cache-control"], cache, what);
    assert.match(headers["content-security-policy"], policy, what);
  }

  // Unchanged since the browser's copy, whichever way it names that copy.
  const page = await ask(server.url, "/index.html");
  assert.match(page.body.toString(), /^<!doctype html>/);
  const tag = page.headers.etag;
  for (const [match, status] of [[tag, 304], [`"other", ${tag}`, 304], [`W/${tag}`, 304], ["*", 304],
    ['"other"', 200]]) {
    assert.equal((await ask(server.url, "/index.html", { "if-none-match": match })).status, status, `If-None-Match: ${match}`);
  }
  const part = await ask(server.url, "/index.html", { range: "bytes=2-11" });
  assert.equal(part.status, 206);
  assert.equal(part.headers["content-range"], `bytes 2-11/${page.body.length}`);
  assert.deepEqual(part.body, page.body.subarray(2, 12));

  // No listing, nothing outside the folder, no compressed copy or hidden file by its own name,
  // a NUL in the path refused, and the server answering on after each. A path nginx refuses
  // before reading it (400) reaches no folder, and so no policy.
  for (const [path, status] of [["/fonts/", 404], ["/fonts", 404], ["/../web/page/index.html", 400],
    ["/%2e%2e/CMakeLists.txt", 400], ["/index.html.br", 404], ["/.hidden", 404],
    ["/fonts/../../../etc/passwd", 400], ["/index.html%00", 400], ["/%00/../index.html", 400]]) {
    const answer = await ask(server.url, path);
    assert.equal(answer.status, status, path);
    if (status === 404) assert.match(answer.headers["content-security-policy"] ?? "", policy, path);
  }
  assert.equal((await ask(server.url, "/", {}, "POST")).status, 405, "the server only reads");
  assert.equal((await ask(server.url, "/")).status, 200, "the server still answers");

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
    // Centred on the page, each the same way.
    const box = await page.locator(".notice:visible").boundingBox();
    const view = page.viewportSize();
    assert.ok(Math.abs(box.x + box.width / 2 - view.width / 2) <= 1 && Math.abs(box.y + box.height / 2 - view.height / 2) <= 1,
      `${what}: the notice at ${JSON.stringify(box)} is centred in ${JSON.stringify(view)}`);
    assert.deepEqual(missingGlyphs(faces, [[gothic, notice]]), [], what);
    assert.deepEqual(errors, [], what);
    await context.close();
  }
  await server.close();
});
