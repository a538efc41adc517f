// Keeps the page's files so that, after one visit, the suite loads and runs with no network.
// The build names the cache after its files' contents: a new build installs a new cache
// and, once it is in charge, removes the old one.
"use strict";
const version = "kolvari-@KOLVARI_PAGE_VERSION@";
const files = ["index.html", "suite_worker.js", "kolvari.js", "kolvari.wasm", "manifest.webmanifest",
               "icon-192.png", "icon-512.png", "studio.html", "studio.js", "studio.wasm", "share_link.js"];

self.addEventListener("install", (event) => {
  // From the network, not the browser's HTTP cache, so that the files are this build's.
  event.waitUntil(caches.open(version)
    .then((cache) => cache.addAll(files.map((f) => new Request(f, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("kolvari-") && n !== version)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The kept files first: a weak connection costs nothing once they are here. The page's
// URL parameters (?program=...) do not make another page; a page not kept is the suite's.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  const page = request.mode === "navigate";
  event.respondWith(caches.open(version)
    .then((cache) => cache.match(request, { ignoreSearch: page })
      .then((kept) => kept || (page ? cache.match("index.html") : undefined)))
    .then((kept) => kept || fetch(request)));
});
