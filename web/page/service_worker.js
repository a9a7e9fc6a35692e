// The page's service worker: keeps one version of the page's files for offline use and answers
// from it. make_service_worker.js fills in the version (a hash of the files) and each file's
// SHA-256, so every new build is a new worker with a cache of its own.
'use strict';
const kVersion = '@VERSION@';
const kFiles = {'@FILES@': ''};  // name -> SHA-256 of its bytes, in hex
const kCachePrefix = 'zorvel-';
const kCache = kCachePrefix + kVersion;

async function sha256(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// A copy of `file` exactly as this version has it: the one the page has just fetched, from the
// browser's cache, where it is this version's; else from the network. A file of another version
// (the site changed meanwhile) fails the install.
async function fetchKept(file, pageAddresses) {
  const candidates = file === 'index.html' ? [...pageAddresses, './', file] : [file];
  for (const address of candidates) {
    let response;
    try {
      response = await fetch(address, {cache: 'only-if-cached', mode: 'same-origin'});
    } catch (e) {
      continue;
    }
    if (!response.ok) continue;
    const body = await response.clone().arrayBuffer();
    if ((await sha256(body)) === kFiles[file]) return new Response(body, {headers: response.headers});
  }
  const response = await fetch(new Request(file, {cache: 'reload'}));
  const body = await response.clone().arrayBuffer();
  if (!response.ok || (await sha256(body)) !== kFiles[file]) {
    throw new Error(file + ' is not the one of version ' + kVersion);
  }
  return response;
}

// All files or none: a version that cannot be fetched whole is not installed, and the old one
// stays in charge.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const windows = await self.clients.matchAll({type: 'window', includeUncontrolled: true});
    const pages = windows.map((w) => w.url).filter((url) => new URL(url).origin === self.location.origin);
    const kept = await Promise.all(Object.keys(kFiles).map((file) => fetchKept(file, pages)));
    const cache = await caches.open(kCache);
    await Promise.all(Object.keys(kFiles).map((file, i) => cache.put(file, kept[i])));
  })());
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

// The kept files first, whatever the address options (the page's folder is its index.html);
// anything else from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  const asked = url.pathname === scope.pathname ? 'index.html' : request;
  event.respondWith(caches.open(kCache)
    .then((cache) => cache.match(asked, {ignoreSearch: true}))
    .then((kept) => kept || fetch(request)));
});
