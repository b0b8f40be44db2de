// The scene's pixels: the primitives the core paints through, at device resolution, and the
// paint after every change.
import { session, canvas } from "./session.js";
import { wholeColour, cssRgb } from "./colours.js";

const sceneContext = canvas.getContext("2d", { alpha: false });
// The scene's ground, kept drawn apart (the core's painter says what lies in it).
const groundContext = document.createElement("canvas").getContext("2d", { alpha: false });
let ctx = sceneContext;
const measuring = document.createElement("canvas").getContext("2d");
const pictures = new Map(); // picture handle -> its pixels, and its copies scaled to boxes

// Device pixels to a pixel of the scene's design.
let deviceScale = 0;
// Something changed since the last paint; and whether the canvas was cleared, so the whole
// scene must be painted rather than only what changed.
let dirty = true;
let cleared = true;
let firstFramePainted = false;

// Colours as the core writes them in CSS, made whole, as CSS and as [r, g, b]; a system
// colour resolves to the browser's own.
const colourCache = new Map();
function colourOf(colour) {
  let c = colourCache.get(colour);
  if (c === undefined) {
    const rgb = wholeColour(session.core.cssColour(colour));
    c = { css: cssRgb(rgb), rgb };
    colourCache.set(colour, c);
  }
  return c;
}
export const cssColour = (colour) => colourOf(colour).css;

function fontMetrics(font) {
  measuring.font = font;
  return measuring.measureText("");
}

// The stroke that gives a bold caption in `font` the ink the game's bold rule means, a stroke
// of `stroke` pixels round the outlines: as much as it has drawn eight times as large, where
// no rasteriser thins a glyph. Some thin small glyphs by their own measure (WebKitGTK's lose a
// sixth of their ink at 16 pixels to the em), and the stroke makes up for it, so a caption
// carries the same ink in every engine. Found once for each font and stroke.
const boldStrokes = new Map();
const boldSample = "高速Stop";
function inkOf(font, px, scale, stroke) {
  const em = px * scale;
  const c = new OffscreenCanvas(Math.ceil(em * (boldSample.length + 1)), Math.ceil(em * 1.6))
    .getContext("2d", { willReadFrequently: true });
  c.fillStyle = "#fff";
  c.fillRect(0, 0, c.canvas.width, c.canvas.height);
  c.font = font.replace(/[\d.]+px/, `${em}px`);
  c.fillStyle = "#000";
  c.fillText(boldSample, em / 2, em * 1.2);
  if (stroke > 0) {
    c.lineWidth = stroke * scale;
    c.lineJoin = "miter";
    c.strokeStyle = "#000";
    c.strokeText(boldSample, em / 2, em * 1.2);
  }
  const d = c.getImageData(0, 0, c.canvas.width, c.canvas.height).data;
  let ink = 0;
  for (let i = 0; i < d.length; i += 4) ink += 255 - d[i];
  return ink / (scale * scale);
}
export function boldStrokeFor(font, stroke) {
  const key = `${font} ${stroke}`;
  let found = boldStrokes.get(key);
  if (found === undefined) {
    const px = Number(/([\d.]+)px/.exec(font)[1]);
    const meant = inkOf(font, px, 8, stroke);
    const regular = inkOf(font, px, 1, 0);
    const given = inkOf(font, px, 1, stroke);
    // Ink grows with the stroke in proportion to the outlines' length.
    found = given > regular ? Math.max(stroke, (stroke * (meant - regular)) / (given - regular)) : stroke;
    boldStrokes.set(key, found);
  }
  return found;
}

export function markDirty() {
  dirty = true;
}

// The canvas at `width` x `height` device pixels, `scale` of them to a pixel of the scene.
export function sizeCanvas(width, height, scale) {
  deviceScale = scale;
  // Setting a canvas's size clears it, even to the size it has.
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    cleared = true;
    dirty = true;
  }
}

// What the core calls to paint, through its EM_JS functions.
export const painter = {
  clear(colour) {
    ctx.fillStyle = cssColour(colour);
    ctx.fillRect(0, 0, canvas.width, canvas.height);
  },
  target(ground) {
    ctx = ground ? groundContext : sceneContext;
    const g = groundContext.canvas;
    if (ground && (g.width !== canvas.width || g.height !== canvas.height)) {
      g.width = canvas.width;
      g.height = canvas.height;
    }
  },
  // A box of the ground copied onto the scene, pixel for pixel; the whole of it for -1.
  copyGround(x, y, w, h) {
    if (w < 0) sceneContext.drawImage(groundContext.canvas, 0, 0);
    else sceneContext.drawImage(groundContext.canvas, x, y, w, h, x, y, w, h);
  },
  fillRect(x, y, w, h, colour) {
    ctx.fillStyle = cssColour(colour);
    ctx.fillRect(x, y, w, h);
  },
  fillDisc(cx, cy, r, colour) {
    ctx.beginPath();
    ctx.arc(cx, cy, r, 0, 2 * Math.PI);
    ctx.fillStyle = cssColour(colour);
    ctx.fill();
  },
  strokeCircle(cx, cy, r, lineWidth, colour) {
    ctx.beginPath();
    ctx.arc(cx, cy, r, 0, 2 * Math.PI);
    ctx.lineWidth = lineWidth;
    ctx.strokeStyle = cssColour(colour);
    ctx.stroke();
  },
  clip(x, y, w, h) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, w, h);
    ctx.clip();
  },
  unclip() {
    ctx.restore();
  },
  string(address, length) {
    const start = address >> 2;
    return String.fromCodePoint(...session.core.HEAPU32.subarray(start, start + length));
  },
  // A bold caption's glyphs are thickened by the game's own stroke along their outlines.
  text(text, font, x, baseline, colour, boldStroke) {
    ctx.font = font;
    ctx.fillStyle = cssColour(colour);
    ctx.fillText(text, x, baseline);
    if (boldStroke > 0) {
      ctx.lineWidth = boldStrokeFor(font, boldStroke);
      ctx.lineJoin = "miter";
      ctx.strokeStyle = ctx.fillStyle;
      ctx.strokeText(text, x, baseline);
    }
  },
  measure(text, font) {
    measuring.font = font;
    return measuring.measureText(text).width;
  },
  ascent(font) {
    return fontMetrics(font).fontBoundingBoxAscent;
  },
  lineHeight(font) {
    const m = fontMetrics(font);
    return m.fontBoundingBoxAscent + m.fontBoundingBoxDescent;
  },
  // The pixels come as the canvas takes them, red, green, blue and alpha: one copy.
  addPicture(handle, width, height, address) {
    const pixels = new Uint8ClampedArray(session.core.HEAPU8.subarray(address, address + 4 * width * height));
    const image = new ImageData(pixels, width, height);
    const holder = document.createElement("canvas");
    holder.width = width;
    holder.height = height;
    holder.getContext("2d").putImageData(image, 0, 0);
    pictures.set(handle, { holder, scaled: new Map() });
  },
  forgetPictures() {
    pictures.clear();
  },
  picture(handle, x, y, w, h) {
    // Stretched to the box in each direction, once for each size of box, so that a frame
    // only copies it; the transparent pixels stay undrawn.
    const { holder, scaled } = pictures.get(handle);
    const size = `${w}x${h}`;
    let copy = scaled.get(size);
    if (!copy) {
      copy = document.createElement("canvas");
      copy.width = w;
      copy.height = h;
      const c = copy.getContext("2d");
      c.imageSmoothingEnabled = true;
      c.imageSmoothingQuality = "high";
      c.drawImage(holder, 0, 0, w, h);
      scaled.set(size, copy);
    }
    ctx.drawImage(copy, x, y);
  },
  // A colour as the page shows it, 0x00BBGGRR: what the core judges a contrast against.
  shownColour(colour) {
    const [r, g, b] = colourOf(colour).rgb;
    return r | (g << 8) | (b << 16);
  },
};

// The scene painted where it changed, once however many events came before.
export function paintChanges() {
  const game = session.game;
  if (!game || !dirty) return;
  dirty = false;
  // Each paint is a user-timing measure, which the browser's profiler and the benchmark read;
  // the page keeps none of them.
  const start = performance.now();
  if (cleared) game.paintWhole(deviceScale);
  else game.paint(deviceScale);
  cleared = false;
  performance.measure("velquo-paint", { start, end: performance.now() });
  performance.clearMeasures("velquo-paint");
  if (!firstFramePainted) {
    firstFramePainted = true;
    performance.mark("velquo-first-frame");
  }
}
