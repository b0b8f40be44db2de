// What every part of the page reaches: the game's core (velquo.wasm) once it has compiled,
// the game it plays while a form is loaded, and the page's elements.
export const session = {
  core: null,
  game: null,
  // The game a stepped page plays, kept after its last form is gone, so that its test can
  // still read what it came to.
  played: null,
  // The scene's design size in CSS pixels, as the core gives it.
  sceneWidth: 0,
  sceneHeight: 0,
};

export const stage = document.getElementById("stage");
export const scene = document.getElementById("scene");
export const canvas = document.getElementById("canvas");
export const labelList = document.getElementById("labels");
export const resultLine = document.getElementById("result");
export const buttonLayer = document.getElementById("buttons");
