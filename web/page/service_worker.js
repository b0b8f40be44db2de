// The page's service worker: after one visit the game plays with the network gone. The build
// writes `version`, `page` (the SHA-256 of the page it belongs to) and `files` (every other
// file the page loads, each named after its content) above these lines.
//
// A host may receive a release's files in any order. While the page it serves is another
// version's, this worker refuses to install and the one before it keeps playing its own whole
// version; the browser tries again at the next visit, and the new version comes in whole.
"use strict";
const cacheName = `velquo-${version}`;

async function sha256(response) {
  const digest = await crypto.subtle.digest("SHA-256", await response.clone().arrayBuffer());
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    try {
      // The page from the host itself, never from the browser's HTTP cache.
      const answer = await fetch("./", { cache: "reload" });
      if (!answer.ok) throw new Error(`the page answered ${answer.status}`);
      if ((await sha256(answer)) !== page) {
        throw new Error("the host serves another version's page; this one waits for its own");
      }
      const cache = await caches.open(cacheName);
      await cache.addAll(files);
      await cache.put("./", answer);
    } catch (e) {
      await caches.delete(cacheName);
      throw e;
    }
    // The page loads every file it needs at its start, each under a name of its content, so
    // a page already open keeps playing its own version under the new worker.
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    const stale = (await caches.keys()).filter((n) => n.startsWith("velquo-") && n !== cacheName);
    await Promise.all(stale.map((n) => caches.delete(n)));
    await self.clients.claim();
  })());
});

// From the cache first, so a return visit starts without waiting for the network; the
// browser checks this worker for a new version at each visit, and the next visit plays it.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  // The page answers at its folder and at index.html, with any query.
  const path = new URL(request.url).pathname;
  const isPage = path === new URL("./", location).pathname || path.endsWith("/index.html");
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const kept = await cache.match(isPage ? "./" : request, { ignoreSearch: isPage });
    return kept || fetch(request);
  })());
});
