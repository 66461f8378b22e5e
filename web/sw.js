// Тивлон's service worker: keeps one build of the site in a cache named by
// the build, so that the page opens without the network. make-site.sh
// writes in the build (a hash of the site's files) and the files it keeps.
// The program itself, tivlon.wasm, is put in the same cache by the page
// once it has downloaded it: the worker never downloads it a second time.
//
// The page is asked of the network first, so that a new build is what the
// next visit opens; the cache answers when the network fails or is slow.
// The page names its scripts with its build, so a page of a new build gets
// its own scripts from the host while an older worker still runs; that
// worker is replaced as soon as the browser sees this file changed, and
// the new one removes the older build's cache.
'use strict';

const BUILD = '@BUILD@';
const FILES = [@FILES@];
const SCOPE = self.registration.scope;
// Several copies of the site on one host each keep their own caches.
const PREFIX = 'tivlon ' + SCOPE + ' ';
const CACHE = PREFIX + BUILD;
const PAGE = new URL('./', SCOPE).href;
const OWN = new Set(FILES.map((file) => new URL(file, SCOPE).href));
// How long the page waits for the network before the cache answers.
const PATIENCE_MS = 4000;

// The glue (tivlon.js) as the page fetches it from a host that sends files
// as they are: packed, a quarter of the bytes, and unpacked here where the
// host did not name it gzip-encoded. Kept under its own name.
const GLUE = FILES.find((file) => file.startsWith('tivlon.js?'));

function keepGlue(cache) {
    if (typeof DecompressionStream !== 'function')
        return cache.add(new Request(GLUE, { cache: 'no-cache' }));
    return fetch(new Request(GLUE.replace('tivlon.js', 'tivlon.js.gz'), { cache: 'no-cache' })).then((response) => {
        if (!response.ok)
            throw new Error(`tivlon.js.gz: HTTP ${response.status}`);
        const body = /gzip/i.test(response.headers.get('Content-Encoding') || '') ? response.body
            : response.body.pipeThrough(new DecompressionStream('gzip'));
        return cache.put(GLUE, new Response(body, { headers: { 'Content-Type': 'text/javascript; charset=utf-8' } }));
    });
}

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(CACHE)
        .then((cache) => Promise.all([
            cache.addAll(FILES.filter((file) => file !== GLUE).map((file) => new Request(file, { cache: 'no-cache' }))),
            keepGlue(cache),
        ]))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names.filter((name) => name.startsWith(PREFIX) && name !== CACHE)
            .map((name) => caches.delete(name))))
        .then(() => self.clients.claim()));
});

function cached(request) {
    return caches.open(CACHE).then((cache) => cache.match(request));
}

// The network's page, or the cached one where the network fails or takes
// longer than PATIENCE_MS.
function page(request) {
    return new Promise((resolve, reject) => {
        let answered = false;
        const answer = (response) => {
            if (!answered && response) {
                answered = true;
                resolve(response);
            }
            return !!response;
        };
        const fallback = () => cached(PAGE).then(answer);
        const timer = setTimeout(fallback, PATIENCE_MS);
        fetch(request).then((response) => {
            clearTimeout(timer);
            answer(response);
        }, (error) => {
            clearTimeout(timer);
            fallback().then((found) => {
                if (!found && !answered)
                    reject(error);
            });
        });
    });
}

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET')
        return;
    if (request.mode === 'navigate') {
        if (request.url.split(/[?#]/)[0] === PAGE || request.url.split(/[?#]/)[0] === PAGE + 'index.html')
            event.respondWith(page(request));
        return;
    }
    // The build's own files from the cache; anything else, tivlon.wasm
    // among them (the page keeps it itself), as without the worker.
    if (OWN.has(request.url))
        event.respondWith(cached(request).then((response) => response || fetch(request)));
});
