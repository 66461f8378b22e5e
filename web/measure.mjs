// Prints the browser edition's figures: the size of each of the site's
// files as sent plain, gzip'd and brotli'd, and the time from navigation to
// the window's first frame over five fresh loads from a local server
// (median, fastest, slowest), then over five from a host that sends files
// as they are (the page fetches tivlon.wasm.gz and unpacks it), at
// 10 Mbit/s with 50 ms latency. Figures to read, not limits to pass.
//   node web/measure.mjs SITE_DIR

import { statSync } from 'node:fs';
import path from 'node:path';

import { Tivlon } from './test/support/app.mjs';
import { launch } from './test/support/browser.mjs';
import { serve } from './test/support/server.mjs';

const site = path.resolve(process.argv[2] || 'build-web/site');
const mb = (bytes) => (bytes / 1e6).toFixed(2).padStart(6) + ' MB';
const size = (file) => { try { return statSync(file).size; } catch { return NaN; } };

console.log('file            plain      gzip    brotli');
for (const f of ['index.html', 'loader.js', 'tivlon.js', 'tivlon.wasm']) {
    const p = path.join(site, f);
    console.log(`${f.padEnd(12)} ${mb(size(p))} ${mb(size(p + '.gz'))} ${mb(size(p + '.br'))}`);
}

// Five fresh loads, each timed from navigation to the first frame. Each is
// a first visit, in a browser context of its own: the site a load before
// kept (the service worker and its cache, the program the page keeps) is
// not there to answer it, and everything crosses the network.
async function firstFrames(browser, url, network) {
    const times = [];
    for (let i = 0; i < 5; ++i) {
        const context = await browser.createBrowserContext();
        try {
            const t = await Tivlon.open(context, url, undefined, network);
            if (t.state !== 'running')
                throw new Error(`the page did not start: ${t.console.join('\n')}`);
            times.push(t.firstFrameMs);
        } finally {
            await context.close();
        }
    }
    const sorted = [...times].sort((a, b) => a - b);
    return `median ${sorted[2].toFixed(0)} ms, fastest ${sorted[0].toFixed(0)} ms, slowest ${sorted[4].toFixed(0)} ms ` +
        `(${times.map((ms) => ms.toFixed(0)).join(', ')})`;
}

const browser = await launch();
const server = await serve(site);
const plainHost = await serve(site, { encodings: [] });
try {
    console.log(`first frame after navigation: ${await firstFrames(browser, server.url)}`);
    const slow = { latency: 50, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 };
    console.log(`first frame from a plain host at 10 Mbit/s, 50 ms: ${await firstFrames(browser, plainHost.url, slow)}`);
} finally {
    await browser.close();
    await server.close();
    await plainHost.close();
}
