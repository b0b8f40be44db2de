// The page's looks, pinned: the scene (canvas and buttons) at scale 1, at the moments that
// matter, compared pixel for pixel with the reference frames committed in golden/. The page
// runs on its stepped clock, so every frame shows one exact moment; a keyboard-only player
// plays, as the focus mark is part of the looks. After a deliberate change of looks,
// scripts/renew_golden.sh writes the references again.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync, existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { serve, launch, openGame, site, step } from "./support.mjs";

const references = join(dirname(fileURLToPath(import.meta.url)), "golden");
const out = join(site, "..", "golden");
const renew = process.env.VELQUO_RENEW_GOLDEN === "1";

let server;
let browser;
let frames; // moment name -> the scene's PNG and its buttons' boxes
before(async () => {
  server = await serve();
  browser = await launch();
  frames = await playEveryMoment();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Plays the games that reach every moment, on the page's clock from 0 at the load (the
// meter's first tick is at 30 ms, and every 30 ms after it lights the next segment; the lap
// starts 2300 ms after Stop), and keeps each moment's frame.
async function playEveryMoment() {
  const shots = new Map();
  const game = async (moments) => {
    const { context, page } = await openGame(browser, server.url, { stepped: true });
    let now = 50; // openGame's first step
    for (const [atMs, what] of moments) {
      await step(page, atMs - now);
      now = atMs;
      if (what === "press") await page.keyboard.press("Space");
      else shots.set(what, await shoot(page));
    }
    await context.close();
  };
  // Stop on segment 4 (Go's own place) at 150 ms, the lap from 2450 ms, and a Go 850 ms into
  // it that catches.
  await game([[50, "load"], [150, "press"], [2450, "go-near"], [3150, "lap"], [3300, "press"],
    [3740, "drop"], [6450, "catch"], [8950, "ending-scroll"]]);
  // A Go after the lap has ended always misses.
  await game([[150, "press"], [4550, "press"], [4930, "miss"]]);
  // Segment 2 chooses Go1's place, segment 0 Go2's.
  await game([[90, "press"], [2390, "go-middle"]]);
  await game([[50, "press"], [2350, "go-far"]]);
  return shots;
}

async function shoot(page) {
  const png = await page.locator("#scene").screenshot();
  const buttons = await page.evaluate(() => {
    const scene = document.getElementById("scene").getBoundingClientRect();
    return [...document.querySelectorAll("#buttons button:not([hidden])")].map((b) => {
      const r = b.getBoundingClientRect();
      return { name: b.id, box: [r.x - scene.x, r.y - scene.y, r.width, r.height] };
    });
  });
  return { png, buttons };
}

// Compares two PNGs pixel for pixel in a blank page of the browser, which decodes them: the
// number of differing pixels, the first (row by row), the box of the differences within 3
// pixels of it and of each other, and a diff image (the reference faded, the differences
// in magenta).
async function compare(shown, reference) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async ({ shown, reference }) => {
      const pixels = async (base64) => {
        const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
        const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
        c.drawImage(bitmap, 0, 0);
        return c.getImageData(0, 0, bitmap.width, bitmap.height);
      };
      const a = await pixels(shown);
      const b = await pixels(reference);
      if (a.width !== b.width || a.height !== b.height) {
        return { size: [a.width, a.height], referenceSize: [b.width, b.height] };
      }
      const { width, height } = a;
      const differs = new Uint8Array(width * height);
      let count = 0;
      let first = -1;
      for (let i = 0; i < width * height; ++i) {
        const j = 4 * i;
        if (a.data[j] !== b.data[j] || a.data[j + 1] !== b.data[j + 1] || a.data[j + 2] !== b.data[j + 2]) {
          differs[i] = 1;
          ++count;
          if (first < 0) first = i;
        }
      }
      if (count === 0) return { count };
      const gap = 3;
      const seen = new Uint8Array(width * height);
      const open = [first];
      seen[first] = 1;
      let [left, top, right, bottom] = [width, height, 0, 0];
      while (open.length) {
        const p = open.pop();
        const x = p % width;
        const y = (p - x) / width;
        [left, top, right, bottom] = [Math.min(left, x), Math.min(top, y), Math.max(right, x), Math.max(bottom, y)];
        for (let v = Math.max(0, y - gap); v <= Math.min(height - 1, y + gap); ++v) {
          for (let u = Math.max(0, x - gap); u <= Math.min(width - 1, x + gap); ++u) {
            const q = v * width + u;
            if (differs[q] && !seen[q]) {
              seen[q] = 1;
              open.push(q);
            }
          }
        }
      }
      const hex = (d, i) => "#" + [0, 1, 2].map((k) => d[4 * i + k].toString(16).padStart(2, "0")).join("").toUpperCase();
      const diff = new OffscreenCanvas(width, height);
      const c = diff.getContext("2d");
      const faded = c.createImageData(width, height);
      for (let i = 0; i < width * height; ++i) {
        const j = 4 * i;
        const grey = 0.3 * b.data[j] + 0.59 * b.data[j + 1] + 0.11 * b.data[j + 2];
        const [r, g, bl] = differs[i] ? [255, 0, 255] : [160 + grey * 0.37, 160 + grey * 0.37, 160 + grey * 0.37];
        faded.data.set([r, g, bl, 255], j);
      }
      c.putImageData(faded, 0, 0);
      const blob = await diff.convertToBlob({ type: "image/png" });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let binary = "";
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return {
        count,
        first: [first % width, Math.floor(first / width)],
        shows: hex(a.data, first),
        reference: hex(b.data, first),
        box: [left, top, right - left + 1, bottom - top + 1],
        diff: btoa(binary),
      };
    }, { shown: shown.toString("base64"), reference: reference.toString("base64") });
  } finally {
    await page.close();
  }
}

// The button whose box overlaps `box` most for its size, or the canvas under them.
function bestMatch(buttons, [x, y, w, h]) {
  let best = "the canvas";
  let bestScore = 0;
  for (const { name, box: [bx, by, bw, bh] } of buttons) {
    const common = Math.max(0, Math.min(x + w, bx + bw) - Math.max(x, bx)) *
      Math.max(0, Math.min(y + h, by + bh) - Math.max(y, by));
    const score = common / (w * h + bw * bh - common);
    if (score > bestScore) [best, bestScore] = [`the button ${name} (${bx},${by} ${bw}x${bh})`, score];
  }
  return best;
}

// The README's screenshots' moments (load, lap, catch, miss) and those between them that move
// the most: Go at each of its three start places, the CO2's drop, the ending's scroll.
for (const moment of ["load", "go-near", "go-middle", "go-far", "lap", "drop", "catch", "ending-scroll", "miss"]) {
  test(`the page's ${moment} frame matches its reference`, { timeout: 60000 }, async () => {
    const { png, buttons } = frames.get(moment);
    const referencePath = join(references, `${moment}.png`);
    if (renew) {
      mkdirSync(references, { recursive: true });
      writeFileSync(referencePath, png);
      console.log(`renewed ${referencePath}`);
      return;
    }
    assert.ok(existsSync(referencePath), `${moment}: no reference frame ${referencePath}; scripts/renew_golden.sh writes it`);
    const d = await compare(png, readFileSync(referencePath));
    assert.ok(!d.size, `${moment}: the frame is ${d.size}, its reference ${d.referenceSize}`);
    if (d.count === 0) return;
    mkdirSync(out, { recursive: true });
    const framePath = join(out, `${moment}.png`);
    const diffPath = join(out, `${moment}-diff.png`);
    writeFileSync(framePath, png);
    writeFileSync(diffPath, Buffer.from(d.diff, "base64"));
    const [bx, by, bw, bh] = d.box;
    assert.fail(`${moment}: ${d.count} pixels differ from ${referencePath}\n` +
      `  first differing box (${bx},${by} ${bw}x${bh}), best matched by ${bestMatch(buttons, d.box)}\n` +
      `  first pixel (${d.first}): shows ${d.shows}, reference ${d.reference}\n` +
      `  frame: ${framePath}\n  diff:  ${diffPath}`);
  });
}
