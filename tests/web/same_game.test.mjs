// The same scripted games played by the core on its manual clock (the C++ test
// ScriptedGames, tests/game/scripted_games_test.cpp) and by the page on its stepped clock in
// every engine (engines.mjs), with real clicks on its buttons: at every 10 ms of each game the
// page's state, read from its core by the same function that wrote the core's trace, must be
// the core's.
import { test, before, after } from "node:test";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { serve, testSite, openStepped } from "./support.mjs";
import { inEveryEngine } from "./engines.mjs";

const root = fileURLToPath(new URL("../..", import.meta.url));
const scripts = join(root, "tests", "game", "scripted_games.txt");
// The step both sides take; every tick and press of a script falls on one.
const stepMs = 10;

// The scripts: each game's name, its presses and the moment it stops. What each comes to is
// the core's test's to check.
function readScripts() {
  const games = [];
  for (const line of readFileSync(scripts, "utf8").split("\n")) {
    const [word, ...rest] = line.trim().split(" ");
    if (word === "game") games.push({ name: rest.join(" "), presses: [], until: 0 });
    else if (word === "press") games.at(-1).presses.push({ at: Number(rest[0]), button: rest[1] });
    else if (word === "until") games.at(-1).until = Number(rest[0]);
  }
  return games;
}

// The core's traces, written by its own test from the same scripts: by game, each step at
// which something changed, with the lines that changed (or every line, when `whole`).
function coreTraces() {
  const tool = process.env.VELQUO_CORE_GAME_TESTS || join(root, "build", "ci", "tests", "velquo_game_tests");
  const folder = mkdtempSync(join(tmpdir(), "velquo-trace-"));
  const file = join(folder, "trace.txt");
  try {
    execFileSync(tool, ["--gtest_filter=ScriptedGames.*"], {
      env: { ...process.env, VELQUO_TEST_DATA: join(root, "tests"), VELQUO_SCRIPTED_TRACE: file },
      encoding: "utf8",
    });
    const traces = new Map();
    let blocks = null;
    for (const line of readFileSync(file, "utf8").split("\n")) {
      if (line.startsWith("game ")) traces.set(line.slice(5), blocks = []);
      else if (line.startsWith("at ")) {
        const [, at, whole] = line.split(" ");
        blocks.push({ at: Number(at), whole: whole === "whole", lines: [] });
      } else if (line) blocks.at(-1).lines.push(line);
    }
    return traces;
  } catch (e) {
    throw new Error(`the core's scripted games (${tool}, built by the ci preset) gave no trace: ` +
      `${e.stdout ?? ""}${e.message}`);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Steps the page from `from` to `to` ms and compares its state with the core's after every
// step, but the last when a press comes there first; with `from` equal to `to`, only compares.
// Gives the first difference: the moment, the field, and each side's value.
function compare(page, blocks, from, to, last) {
  return page.evaluate(({ blocks, from, to, last, stepMs }) => {
    const fields = (lines) => new Map(lines.map((l) => {
      const eq = l.indexOf("=");
      return [l.slice(0, eq), l.slice(eq + 1)];
    }));
    const core = new Map();
    let next = 0;
    const differ = (at) => {
      for (; next < blocks.length && blocks[next].at <= at; ++next) {
        if (blocks[next].whole) core.clear();
        for (const [field, value] of fields(blocks[next].lines)) core.set(field, value);
      }
      const seen = fields(globalThis.velquoClock.state().split("\n").filter(Boolean));
      for (const field of new Set([...seen.keys(), ...core.keys()])) {
        if (seen.get(field) !== core.get(field)) {
          return { at, field, core: core.get(field), page: seen.get(field) };
        }
      }
      return null;
    };
    if (from === to) return differ(to);
    for (let t = from + stepMs; t <= to; t += stepMs) {
      globalThis.velquoClock.step(stepMs);
      if (t === to && !last) break;
      const d = differ(t);
      if (d) return d;
    }
    return null;
  }, { blocks, from, to, last, stepMs });
}

let site;
let server;
let traces;
before(async () => {
  traces = coreTraces();
  site = testSite();
  server = await serve(site.root);
});
after(async () => {
  await server?.close();
  site?.remove();
});

inEveryEngine("the same games in every engine", (engine, browser) => {
  for (const { name, presses, until } of readScripts()) {
    test(`${engine.name}: the page passes through the core's states: ${name}`, { timeout: 60000 }, async () => {
      const blocks = traces.get(name);
      if (!blocks) throw new Error(`the core left no trace of "${name}"`);
      const what = `${engine.name}, ${name}`;
      const page = await openStepped(browser(), `${server.url}stepped/`, what);
      // openStepped has stepped the page 50 ms in.
      let now = 50;
      const said = (value) => (value === undefined ? "missing" : JSON.stringify(value));
      const fail = (d) => {
        throw new Error(`${what}: at ${d.at} ms ${d.field} is ${said(d.page)} in the page, ` +
          `${said(d.core)} in the core`);
      };
      let d = await compare(page, blocks, now, now, true);
      if (d) fail(d);
      for (const { at, button } of presses) {
        if ((d = await compare(page, blocks, now, at, false))) fail(d);
        await page.click(button);
        if ((d = await compare(page, blocks, at, at, true))) fail(d);
        now = at;
      }
      if ((d = await compare(page, blocks, now, until, true))) fail(d);
      const errors = await page.evaluate(() => globalThis.velquoErrors);
      if (errors.length) throw new Error(`${what}: the page said ${errors.join("; ")}`);
      await page.close();
    });
  }
});
