// The three browser engines players reach the page with, each driven by what Debian and npm
// give, behind one small face so that every row of the page's tests runs in each alike:
//
//   Chromium    Debian's chromium over the DevTools protocol (puppeteer-core: a tab brought
//               to the front hides the others for real, as a player's tab switch does)
//   Firefox     Debian's firefox-esr over WebDriver BiDi (puppeteer-core)
//   WebKit      Debian's WebKitGTK: WebKitWebDriver driving MiniBrowser (selenium-webdriver),
//               in a private Xvfb with openbox, without which the window never takes the focus
//
// An engine's tab answers:
//   evaluate(fn, arg)   runs fn(arg) in the page and gives its (awaited) result
//   shot()              the scene (#scene) as the screen shows it, a PNG in base64
//   key(key)            a real press and release of " ", "Tab" or "Enter" on the focused element
//   keyDown(key), keyUp(key)  one real key going down, or up, alone: " ", "Enter", "Control",
//                       "Alt" or "Meta"
//   click(id)           a real left click of the mouse in the middle of the element
//   tap(id)             a real tap of a finger there, or null where the driver cannot send one
//   hide(), show()      the engine's real hiding: a tab switch, or the window minimised
//   reload()            the page loaded again
//   close()
import { spawn, execFileSync } from "node:child_process";
import { once } from "node:events";
import { setTimeout as sleep } from "node:timers/promises";
import { describe, before, after } from "node:test";
import puppeteer from "puppeteer-core";
import { Builder, By, Key } from "selenium-webdriver";

const viewport = { width: 900, height: 650 };

// A helper process that dies with the test's own, however that ends.
function child(command, args, options = {}) {
  return spawn("setpriv", ["--pdeathsig", "KILL", "--", command, ...args],
    { stdio: ["ignore", "ignore", "pipe"], ...options });
}

async function stop(process) {
  if (process.exitCode !== null || process.signalCode !== null) return;
  process.kill();
  await once(process, "exit");
}

function onPath(name) {
  return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
}

// A screen of its own, with a window manager that gives the browser's window the focus.
async function privateScreen() {
  const x = child("Xvfb", ["-displayfd", "3", "-noreset", "-screen", "0", "1280x1024x24", "-nolisten",
    "tcp"], { stdio: ["ignore", "ignore", "pipe", "pipe"] });
  let said = "";
  const display = await new Promise((resolve, reject) => {
    x.stdio[3].on("data", (chunk) => {
      said += chunk;
      if (said.includes("\n")) resolve(`:${said.trim()}`);
    });
    x.on("exit", (code) => reject(new Error(`Xvfb ended (${code}) before it listened`)));
  });
  const wm = child("openbox", ["--sm-disable"], { env: { ...process.env, DISPLAY: display } });
  // openbox says nothing when it is ready; it is once the root window names it.
  const end = Date.now() + 10000;
  while (!/_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(execFileSync("sh", ["-c",
    `DISPLAY=${display} xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true`], { encoding: "utf8" }))) {
    if (Date.now() > end) throw new Error(`openbox did not manage the screen ${display} within 10 s`);
    await sleep(20);
  }
  return {
    display,
    async close() {
      await stop(wm);
      await stop(x);
    },
  };
}

// A tab of puppeteer's, Chromium's or Firefox's: the same calls over either protocol.
function puppeteerTab(browser, page, { touch }) {
  const middle = async (id) => {
    const box = await (await page.$(`#${id}`)).boundingBox();
    return [box.x + box.width / 2, box.y + box.height / 2];
  };
  let hider = null;
  return {
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    shot: async () => (await page.$("#scene")).screenshot({ encoding: "base64" }),
    key: (key) => page.keyboard.press(key),
    keyDown: (key) => page.keyboard.down(key),
    keyUp: (key) => page.keyboard.up(key),
    click: async (id) => page.mouse.click(...await middle(id)),
    tap: touch ? async (id) => page.touchscreen.tap(...await middle(id)) : null,
    async hide() {
      hider = await browser.newPage();
      await hider.bringToFront();
    },
    async show() {
      await page.bringToFront();
      await hider.close();
      hider = null;
    },
    reload: () => page.reload(),
    close: () => page.close(),
  };
}

// Chromium's and Firefox's ways to start.
function puppeteerEngine(name, launchOptions) {
  return {
    name,
    touch: true,
    hiding: "a tab switch",
    async start() {
      const browser = await puppeteer.launch({ headless: true, defaultViewport: viewport, ...launchOptions() });
      return {
        async open(url, { touch = false } = {}) {
          const page = await browser.newPage();
          if (touch) await page.setViewport({ ...viewport, hasTouch: true });
          await page.goto(url);
          return puppeteerTab(browser, page, { touch });
        },
        close: () => browser.close(),
      };
    },
  };
}

// WebKit's window, driven through WebKitWebDriver; each tab is a window of its own.
const webkit = {
  name: "WebKit",
  // WebKitGTK's driver sends a finger's actions as the mouse's (pointerType "mouse").
  touch: false,
  hiding: "the window minimised",
  async start() {
    const screen = await privateScreen();
    const port = await freePort();
    const server = child(onPath("WebKitWebDriver"), [`--port=${port}`, "--host=local"],
      { env: { ...process.env, DISPLAY: screen.display } });
    // A fresh MiniBrowser for every tab: one that has played several pages in a row crashed
    // now and then here, in its compositing thread (Mesa's software GL under Xvfb).
    const session = async () => {
      const end = Date.now() + 20000;
      for (;;) {
        try {
          const d = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
            browserName: "MiniBrowser",
            "webkitgtk:browserOptions": { binary: miniBrowser(), args: ["--automation"] },
          }).build();
          await d.manage().setTimeouts({ script: 30000 });
          await d.manage().window().setRect({ x: 0, y: 0, ...windowFor(viewport) });
          return d;
        } catch (e) {
          if (Date.now() > end) throw new Error(`WebKitWebDriver gave no session within 20 s: ${e.message}`);
          await sleep(50);
        }
      }
    };
    let driver;
    try {
      driver = await session();
    } catch (e) {
      await stop(server);
      await screen.close();
      throw e;
    }
    const element = (id) => driver.findElement(By.id(id));
    return {
      async open(url) {
        driver ??= await session();
        await driver.get(url);
        await settled(driver, url);
        return {
          async evaluate(fn, arg) {
            const r = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
              Promise.resolve().then(() => (${fn})(arguments[0]))
                .then((value) => done({ value }), (e) => done({ error: String(e?.stack ?? e) }));`, arg);
            if (r.error) throw new Error(r.error);
            return r.value;
          },
          // WebKit's driver takes the last frame it presented, which may not yet show the
          // canvas as the page last painted it: the shot waits for the page's next two frames.
          async shot() {
            await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
              requestAnimationFrame(() => requestAnimationFrame(() => done()));`);
            return (await element("scene")).takeScreenshot();
          },
          key: (key) => driver.actions().sendKeys({ " ": " ", Tab: Key.TAB, Enter: Key.ENTER }[key]).perform(),
          keyDown: (key) => driver.actions().keyDown(webdriverKeys[key]).perform(),
          keyUp: (key) => driver.actions().keyUp(webdriverKeys[key]).perform(),
          click: async (id) => driver.actions().move({ origin: await element(id), x: 0, y: 0 })
            .press().release().perform(),
          tap: null,
          hide: () => driver.manage().window().minimize(),
          show: () => driver.manage().window().setRect({ x: 0, y: 0, ...windowFor(viewport) }),
          reload: () => driver.navigate().refresh(),
          async close() {
            await driver.quit().catch(() => {});
            driver = null;
          },
        };
      },
      async close() {
        await driver?.quit().catch(() => {});
        await stop(server);
        await screen.close();
      },
    };
  },
};

// The keys a test holds down, as WebDriver names them.
const webdriverKeys = { " ": " ", Enter: Key.ENTER, Control: Key.CONTROL, Alt: Key.ALT, Meta: Key.META };
// Just after a navigation WebKit's driver can answer a script with a result it cannot parse
// (twice in some 150 page loads here, while the page was still taking its place): the tab is
// handed to a test only once the loaded page answers a script, within 10 s.
async function settled(driver, url) {
  const end = Date.now() + 10000;
  for (;;) {
    try {
      if (await driver.executeScript("return document.readyState") === "complete") return;
    } catch (e) {
      if (!/Could not parse script result/.test(e.message)) throw e;
    }
    if (Date.now() > end) throw new Error(`WebKit: ${url} did not settle within 10 s of its load`);
    await sleep(20);
  }
}

// MiniBrowser's window is its viewport and nothing else under --automation.
const windowFor = ({ width, height }) => ({ width, height });

// WebKitGTK's browser for automation, which lies beside its library rather than on PATH.
function miniBrowser() {
  return process.env.VELQUO_MINIBROWSER || execFileSync("sh", ["-c",
    "ls /usr/lib/*/webkit2gtk-4.1/MiniBrowser | head -n 1"], { encoding: "utf8" }).trim();
}

async function freePort() {
  const { createServer } = await import("node:net");
  const s = createServer();
  await new Promise((resolve) => s.listen(0, "127.0.0.1", resolve));
  const { port } = s.address();
  await new Promise((resolve) => s.close(resolve));
  return port;
}

// This machine's network is closed; a browser that tries it only waits and complains.
const chromiumArgs = ["--disable-gpu", "--disable-quic", "--no-first-run", "--no-sandbox",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];

export const engines = [
  puppeteerEngine("Chromium", () => ({
    executablePath: process.env.VELQUO_CHROMIUM || onPath("chromium"),
    args: chromiumArgs,
  })),
  puppeteerEngine("Firefox", () => ({
    browser: "firefox",
    protocol: "webDriverBiDi",
    executablePath: process.env.VELQUO_FIREFOX || onPath("firefox-esr"),
  })),
  webkit,
].filter(({ name }) => !process.env.VELQUO_ENGINES ||
  process.env.VELQUO_ENGINES.split(",").includes(name));

// A group of tests played in every engine side by side, and within one engine one tab at a
// time (a tab opened beside another hides it). `tests(engine, browser)` declares them; the
// browser is theirs once the group's first test runs. An engine that does not start or close
// within a minute fails by its name.
export function inEveryEngine(title, tests) {
  describe(title, { concurrency: true }, () => {
    for (const engine of engines) {
      describe(engine.name, { concurrency: 1 }, () => {
        let browser;
        before(async () => {
          browser = await engine.start();
        }, { timeout: 60000 });
        after(async () => {
          await browser?.close();
        }, { timeout: 60000 });
        tests(engine, () => browser);
      });
    }
  });
}
