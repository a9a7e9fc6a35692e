// The page's service worker: keeps one version of the page's files for offline use and answers
// from it. make_service_worker.js fills in the version (a hash of the files) and the files, so every
// new build is a new worker with a cache of its own.
'use strict';
const kVersion = '@VERSION@';
const kFiles = ['@FILES@'];
const kCachePrefix = 'zorvel-';
const kCache = kCachePrefix + kVersion;

// All files or none: a version that cannot be fetched whole is not installed, and the old one
// stays in charge.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) =>
    cache.addAll(kFiles.map((file) => new Request(file, {cache: 'reload'})))));
});

// In charge now: the caches of earlier versions go, and open pages are served from this one.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(kCachePrefix) && name !== kCache)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page asks a waiting new version to take over once the user has agreed to reload.
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

// The kept files first, whatever the address options; anything else from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(kCache)
    .then((cache) => cache.match(request, {ignoreSearch: true}))
    .then((kept) => kept || fetch(request)));
});
