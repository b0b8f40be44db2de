// Colours as the form means them: whole and opaque. A browser resolves a system colour to its
// own, and one engine gives some with alpha (WebKitGTK's ButtonText is black at 80 %, its
// GrayText black at 40 %); the form's colours are whole, so such a colour is made whole before
// it reaches the canvas, a button or the focus mark's contrast rule.

// Any colour CSS can write, read by the browser's own canvas: drawn over black and over white,
// which tells its alpha and the colour under it.
const swatch = new OffscreenCanvas(1, 1).getContext("2d", { willReadFrequently: true });
function over(css, ground) {
  swatch.fillStyle = ground;
  swatch.fillRect(0, 0, 1, 1);
  swatch.fillStyle = css;
  swatch.fillRect(0, 0, 1, 1);
  return [...swatch.getImageData(0, 0, 1, 1).data.subarray(0, 3)];
}

// The colour a CSS colour names, [r, g, b], with its alpha apart (0 to 1).
export function readColour(css) {
  const dark = over(css, "#000");
  const light = over(css, "#fff");
  const alpha = 1 - light.reduce((sum, v, i) => sum + v - dark[i], 0) / (3 * 255);
  if (alpha <= 0) return { rgb: [0, 0, 0], alpha: 0 };
  return { rgb: dark.map((v) => Math.min(255, Math.round(v / alpha))), alpha };
}

// A colour as the browser resolves it where the page shows it, a system colour's name included.
function resolved(css) {
  const probe = document.createElement("span");
  probe.style.color = css;
  document.body.append(probe);
  const value = getComputedStyle(probe).color;
  probe.remove();
  return value;
}

// The whole colour that a CSS colour (a system colour's name included) stands for.
export function wholeColour(css) {
  return readColour(resolved(css)).rgb;
}

// A faded colour as it shows over `ground` ([r, g, b]), made opaque: a disabled caption's
// GrayText is the engine's grey on its own button face.
export function shownOver(css, ground) {
  const { rgb, alpha } = readColour(resolved(css));
  return rgb.map((v, i) => Math.round(alpha * v + (1 - alpha) * ground[i]));
}

export const cssRgb = ([r, g, b]) => `rgb(${r}, ${g}, ${b})`;
