// The page's service worker: caches every file of the site on install and serves them from
// that cache, so the game starts offline. The build writes the site's version below (a hash
// of its files); a new build is a new worker, which replaces the old cache on the next visit.
const VERSION = '@VERSION@';
const CACHE = 'tumbleplink-' + VERSION;
const FILES = [@FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('tumbleplink-') && k !== CACHE)
                                      .map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  // The address's query (?seed=, ?store=) does not change the file.
  event.respondWith(caches.open(CACHE).then((c) =>
    c.match(request, {ignoreSearch: true}).then((hit) => hit || fetch(request))));
});
