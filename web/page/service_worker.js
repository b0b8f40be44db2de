// The page's service worker: after one visit the game plays with the network gone. The build
// writes `version` and `files`, every file the page loads, above these lines; all but the page
// itself are named after their content, so a kept copy is never out of date.
"use strict";
const cacheName = `velquo-${version}`;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    await cache.addAll(files);
    // The page loads every file it needs at its start, so a page already open keeps
    // playing under the new version's worker.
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
  const page = path === new URL("./", location).pathname || path.endsWith("/index.html");
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const kept = await cache.match(page ? "./" : request, { ignoreSearch: page });
    return kept || fetch(request);
  })());
});
