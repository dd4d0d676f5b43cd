// The site for offline use: every file of one build in a cache named by that build's content, so that a
// new build gets a cache of its own and replaces the old one as soon as it is installed.
// scripts/serve-web writes the build's name and its files into the two lines below, and the name into build.js.
const build = 'unbuilt';
const files = [];
const cacheName = `skyvale-${build}`;

self.addEventListener('install', (event) => {
    // Past the browser's HTTP cache, so that the new cache never holds a file of an older build.
    event.waitUntil(caches.open(cacheName)
                        .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: 'reload' }))))
                        .then(() => self.skipWaiting()));
});

// Replacing a build, the old one's cache goes, and its pages load again as the new build (they may have
// been served the old files just before this worker took over).
self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        const old = (await caches.keys()).filter((name) => name.startsWith('skyvale-') && name !== cacheName);
        await Promise.all(old.map((name) => caches.delete(name)));
        await self.clients.claim();
        if (old.length) {
            for (const client of await self.clients.matchAll({ type: 'window', includeUncontrolled: true }))
                client.navigate(client.url).catch(() => {});
        }
    })());
});

// A page asks which build its worker serves, to find out whether it was itself served by an older one.
self.addEventListener('message', (event) => event.ports[0]?.postMessage(build));

self.addEventListener('fetch', (event) => {
    const { request } = event;
    if (request.method !== 'GET' || new URL(request.url).origin !== location.origin)
        return;
    // Every page address is the one page; queries (?workers=, the gallery's filters) choose nothing on the server.
    const key = request.mode === 'navigate' ? './' : request;
    event.respondWith((async () => {
        const hit = await (await caches.open(cacheName)).match(key, { ignoreSearch: true });
        if (!hit)
            return fetch(request);
        // A response made here carries no address of its own, so that a worker started as
        // engine-worker.js?engine=portable still sees its query.
        return request.mode === 'navigate' || hit.url === request.url
            ? hit : new Response(hit.body, { status: hit.status, statusText: hit.statusText, headers: hit.headers });
    })());
});
