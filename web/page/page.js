// The page's shell: draws the scene that the game's core (velquo.wasm) paints through it,
// keeps the real HTML buttons in step with the scene's, and hands the core every press with
// the moment of its input event. This part starts it all: the core, the pictures, the faces,
// and the scene fitted to the viewport.
import { session, scene } from "./session.js";
import { painter, sizeCanvas, paintChanges } from "./painting.js";
import { sceneElements, scaleButtons } from "./buttons.js";
import { clock, stepped, followVisibility } from "./time.js";

// The scene fits the page's viewport whole, keeping its aspect: at its design size where
// there is room, as the window shows it, and smaller on a phone, in a small window or at a
// high browser zoom (which enlarges it as it enlarges any page, up to the viewport). The
// canvas covers whole device pixels at a whole device pixel, and the core paints every edge
// of the scene rounded to them, so the scene stays crisp at any size; the buttons are laid
// out in the scene's pixels and scaled with it. True when the size changed.
function fitScene() {
  const ratio = window.devicePixelRatio || 1;
  const root = document.documentElement;
  const { sceneWidth, sceneHeight } = session;
  const room = Math.min(1, root.clientWidth / sceneWidth, root.clientHeight / sceneHeight);
  const scale = room * ratio;
  const width = Math.round(sceneWidth * scale);
  const height = Math.round(sceneHeight * scale);
  const left = Math.floor((root.clientWidth * ratio - width) / 2);
  const top = Math.floor((root.clientHeight * ratio - height) / 2);
  const place = `${left} ${top} ${width} ${height} ${ratio}`;
  if (scene.dataset.place === place) return false;
  scene.dataset.place = place;
  watchDensity();
  scene.style.left = `${left / ratio}px`;
  scene.style.top = `${top / ratio}px`;
  scene.style.width = `${width / ratio}px`;
  scene.style.height = `${height / ratio}px`;
  sizeCanvas(width, height, scale);
  scaleButtons(scale / ratio);
  return true;
}

// Turning a phone, resizing the window and zooming the page all resize the viewport (a zoom
// also changes the device-pixel ratio): the scene follows at once.
const refit = () => {
  if (session.game && fitScene()) paintChanges();
};
window.addEventListener("resize", refit);
// A move to a screen of another density changes the device-pixel ratio without a resize.
let density = null;
function watchDensity() {
  density?.removeEventListener("change", refit);
  density = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
  density.addEventListener("change", refit);
}
window.addEventListener("pagehide", () => session.game?.close());

// The built-in pictures, each a file beside the page, in the order of the game's list of them
// (assets/CMakeLists.txt); the core checks their names. The browser fetches and decodes them
// while it compiles the core: each one's first frame, with the transparent colour left out,
// as the browser's bytes, red, green, blue and alpha. One that fails stays empty.
const artFiles = ["art/FaceNoWay.gif", "art/FaceTry.gif", "art/FaceGotIt.gif",
  "art/FinSmall.gif", "art/FinLarge.gif"];
const decoding = Promise.all(artFiles.map(async (file) => {
  try {
    const bitmap = await createImageBitmap(await (await fetch(file)).blob(), {
      premultiplyAlpha: "none",
      colorSpaceConversion: "none",
    });
    const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    c.drawImage(bitmap, 0, 0);
    return c.getImageData(0, 0, bitmap.width, bitmap.height);
  } catch {
    return null;
  }
}));

// The decoded pictures copied into the art handed to the game, one copy each.
async function decodedArt() {
  const core = session.core;
  const names = Array.from({ length: core.artCount() }, (_, i) => core.artName(i));
  if (names.length !== artFiles.length ||
    names.some((name, i) => !artFiles[i].startsWith(`art/${name}.`))) {
    throw new Error(`the page's pictures ${artFiles} are not the game's ${names}`);
  }
  const art = new core.BrowserArt();
  (await decoding).forEach((image, index) => {
    if (!image) return;
    art.room(index, image.width, image.height).set(image.data);
    art.filled(index);
  });
  return art;
}

// What the core calls, through its EM_JS functions.
const page = { now: clock.now, ...painter, ...sceneElements };

async function start() {
  if (typeof WebAssembly !== "object") {
    scene.remove();
    document.getElementById("no-wasm").hidden = false;
    return;
  }
  // The core compiles while the pictures decode and the faces load; the first frame is
  // painted as soon as all three are ready.
  const [art] = await Promise.all([
    createVelquo({ page }).then((module) => {
      session.core = module;
      ({ width: session.sceneWidth, height: session.sceneHeight } = module.sceneSize());
      return decodedArt();
    }),
    // Every face the style sheet declares: the layout's two.
    ...[...document.fonts].map((face) => face.load()),
  ]);
  fitScene();
  const game = new session.core.PageGame(art);
  session.game = game;
  if (stepped) session.played = game;
  art.delete();
  game.start();
  followVisibility();
  // After the first load the page plays without the network: the worker keeps every file. It
  // starts once the first frame is on its way (this frame's callbacks run after the scene's),
  // so that its fetches never delay it.
  requestAnimationFrame(() => setTimeout(() => navigator.serviceWorker?.register("sw.js")));
}

start();
