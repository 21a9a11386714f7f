// The page's service worker: it keeps a copy of every file the game needs, so after one visit the
// game starts and plays without a network (its simulated ad network and analytics then behave as
// they do offline). Online it always asks the server first, so a new build shows at the next
// reload; the copy answers only when the network does not.
'use strict';

const kCache = 'mobrix';
const kFiles = [
    './', 'index.html', 'page.js', 'mobrix.css', 'mobrix.js', 'mobrix.wasm', 'mobrix.data',
    'manifest.webmanifest', 'icon-192.png', 'icon-512.png'
];
const kPaths = new Set(kFiles.map((f) => new URL(f, self.location).pathname));

self.addEventListener('install', (event) => {
    // Fresh from the server, not from the browser's HTTP cache: all the files of one build.
    event.waitUntil(caches.open(kCache)
                        .then((cache) => cache.addAll(kFiles.map((f) => new Request(f, {cache: 'reload'}))))
                        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
                        .then((keys) => Promise.all(keys.filter((k) => k !== kCache).map((k) => caches.delete(k))))
                        .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    const url = new URL(request.url);
    // Only the game's own files; anything else goes to the network as if there were no worker.
    if (request.method !== 'GET' || url.origin !== self.location.origin || !kPaths.has(url.pathname)) return;
    // The query string (?scene=3, ?autopilot=good) is for the page's script, not a file of its own.
    const key = url.origin + url.pathname;
    event.respondWith(fetch(request)
                          .then((response) => {
                              if (response.ok && response.status === 200) {
                                  const copy = response.clone();
                                  event.waitUntil(caches.open(kCache).then((cache) => cache.put(key, copy)));
                              }
                              return response;
                          })
                          .catch(() => caches.match(key).then((hit) => hit || Response.error())));
});
