// Vellora offline: every file of the game is kept in the browser's cache, one cache a build.
// The program, its data, the page's script and style and the fonts fetched later carry their
// content in their names (web/SiteFiles.cmake), so a kept copy is always the right one and
// comes from the cache first. The rest (the page itself, its manifest and icons) is asked of
// the server each time, past the browser's HTTP cache, and comes from this cache only when
// there is no network: a deploy reaches the next visit whatever the server says about caching.
// A new build changes this file, so the browser installs it as a new worker, which drops the
// older builds' caches.
'use strict';
const BUILD = JSON.parse('@BUILD@');
const CACHE = 'vellora-' + BUILD.version;
const NAMED = new Set(Object.values(BUILD.files).concat(Object.values(BUILD.lazy).map((f) => f.url)));
const FILES = ['./', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'].concat(Object.values(BUILD.files));

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' }))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('vellora') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

function keep(request, response) {
  if (response.ok) {
    const copy = response.clone();
    caches.open(CACHE).then((cache) => cache.put(request, copy));
  }
  return response;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  // A games server's calls (on this site behind a proxy too) carry the player's token and
  // go to the network as they are: never kept, never sent again without their headers.
  if (request.method !== 'GET' || url.origin !== self.location.origin || request.headers.has('Authorization')) return;
  const name = url.pathname.slice(new URL(self.registration.scope).pathname.length);
  if (NAMED.has(name)) {
    event.respondWith(caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((hit) => hit || fetch(request).then((response) => keep(request, response))));
    return;
  }
  event.respondWith(
    fetch(new Request(request.url, { cache: 'no-cache', credentials: 'same-origin' }))
      .then((response) => keep(request, response))
      .catch(() => caches.match(request, { ignoreSearch: true, cacheName: CACHE })
        .then((hit) => hit || caches.match('./', { cacheName: CACHE }).then((page) => (request.mode === 'navigate' && page) || Response.error()))),
  );
});
