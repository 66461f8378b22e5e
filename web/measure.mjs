// Prints the browser edition's figures: the size of each of the site's
// files as sent plain, gzip'd and brotli'd, and the time from navigation to
// the window's first frame over five fresh loads from a local server
// (median, fastest, slowest). Figures to read, not limits to pass.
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

const server = await serve(site);
const browser = await launch();
try {
    const times = [];
    for (let i = 0; i < 5; ++i) {
        const t = await Tivlon.open(browser, server.url);
        times.push(t.firstFrameMs);
        await t.close();
    }
    const sorted = [...times].sort((a, b) => a - b);
    console.log(`first frame after navigation: median ${sorted[2].toFixed(0)} ms, ` +
        `fastest ${sorted[0].toFixed(0)} ms, slowest ${sorted[4].toFixed(0)} ms ` +
        `(${times.map((ms) => ms.toFixed(0)).join(', ')})`);
} finally {
    await browser.close();
    await server.close();
}
