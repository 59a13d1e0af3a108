"use strict";
// The page's copy for going offline: each build's files in a cache of their
// own, named by the build's version, taken whole or not at all. The page
// pins its script and program to its version (?v=), so a page, its script and
// its program always come from one build.
const VERSION = "@KELMORAN_SITE_VERSION@";
const CACHE = "kelmoran-" + VERSION;
const PAGE = "./";
const FILES = [PAGE, `kelmoran.js?v=${VERSION}`, `kelmoran.wasm?v=${VERSION}`,
  `touch.js?v=${VERSION}`, `touch.css?v=${VERSION}`, `gamepad.js?v=${VERSION}`,
  `speaker-worklet.js?v=${VERSION}`,
  "manifest.webmanifest", "favicon.svg", "icon.svg", "icon-48.png", "icon-128.png",
  "icon-256.png", "hall.html", `hall.js?v=${VERSION}`, `hall-page.js?v=${VERSION}`];

// All of this build's files, or the install fails and the cache in use stays;
// a page of another build (the host changed under us) is refused.
self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(FILES.map(async (file) => {
        const response = await fetch(file, {cache: "no-cache"});
        if (!response.ok) throw new Error(`${file}: HTTP ${response.status}`);
        if (file === PAGE && !(await response.clone().text()).includes(`data-version="${VERSION}"`)) {
          throw new Error("the page is of another build");
        }
        await cache.put(file, response);
      }));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
    await self.skipWaiting();
  })());
});

// The caches of the other builds go; the open pages keep what they loaded.
self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith("kelmoran-") && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page from the network while there is one, so that a new build is
// played at the first visit after it; the cached page without. The versioned
// files never change, so the cache answers for them first.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  if (request.mode === "navigate") {
    event.respondWith(fetch(request).catch(async () => {
      const cache = await caches.open(CACHE);
      const page = await cache.match(request, {ignoreSearch: true}) ?? await cache.match(PAGE);
      return page ?? Response.error();
    }));
    return;
  }
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request))
    .then((cached) => cached ?? fetch(request)));
});
