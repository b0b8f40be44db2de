"use strict";
// The yardsticks' one script (index.html, fair.html). The fair page first instantiates the
// core, each of its imports a function that does nothing (the core runs none of them until
// it is started), and loads both faces.
(async () => {
  if ("fair" in document.body.dataset) {
    const instantiated = WebAssembly.compileStreaming(fetch("core.wasm")).then((module) => {
      const imports = {};
      for (const { module: from, name } of WebAssembly.Module.imports(module)) {
        imports[from] ??= {};
        imports[from][name] = () => 0; // the core imports functions alone
      }
      return WebAssembly.instantiate(module, imports);
    });
    await Promise.all([instantiated, ...[...document.fonts].map((face) => face.load())]);
  }
  requestAnimationFrame(() => {
    const ctx = document.getElementById("canvas").getContext("2d", { alpha: false });
    ctx.fillStyle = "rgb(255, 255, 192)";
    ctx.fillRect(0, 0, 784, 568);
    performance.mark("velquo-first-frame");
    if (location.search !== "?meter") return;
    let lit = false;
    setInterval(() => {
      lit = !lit;
      ctx.fillStyle = lit ? "rgb(255, 255, 0)" : "rgb(255, 128, 0)";
      ctx.fillRect(76, 110, 20, 20);
    }, 30);
  });
})();
