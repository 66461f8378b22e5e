// Prints the browser edition's figures: the size of each of the site's
// files as sent plain, gzip'd and brotli'd, and the time from navigation to
// the window's first frame over five fresh loads from a local server
// (median, fastest, slowest), then over five from a host that sends files
// as they are (the page fetches tivlon.wasm.gz and unpacks it), at
// 10 Mbit/s with 50 ms latency; and what the page's mirror costs a press
// over 10^4 presses, which should not grow with the journal. Figures to
// read, not limits to pass.
//   node web/measure.mjs SITE_DIR

import { statSync } from 'node:fs';
import path from 'node:path';

import { Tivlon, waitFor } from './test/support/app.mjs';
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

// 10^4 presses of "Событие 4" in state 1 through the mirror, each one line
// in the journal and no move: for each thousand, the time from the press
// to the line's row in the page, and the bytes of the update the program
// handed the page (its mirror's JSON, seen as the page parses it).
async function mirrorPresses(browser, url) {
    const t = await Tivlon.open(browser, url);
    try {
        if (t.state !== 'running')
            throw new Error(`the page did not start: ${t.console.join('\n')}`);
        const mirrored = await waitFor(() => t.page.evaluate(() => !!document.querySelector('#mirror [role=log]')), 30000);
        if (!mirrored)
            throw new Error(`the mirror has no log: ${t.console.join('\n')}`);
        await t.page.evaluate(() => {
            const parse = JSON.parse;
            window.tivlonUpdateBytes = 0;
            JSON.parse = function (text) {
                if (typeof text === 'string' && text.startsWith('{"lines"'))
                    window.tivlonUpdateBytes += new TextEncoder().encode(text).length;
                return parse.apply(this, arguments);
            };
        });
        const thousands = [];
        for (let k = 0; k < 10; ++k) {
            thousands.push(await t.page.evaluate(async (presses) => {
                const log = document.querySelector('#mirror [role=log]');
                const button = [...document.querySelectorAll('#mirror button')].find((b) => b.textContent === 'Событие 4');
                window.tivlonUpdateBytes = 0;
                let ms = 0;
                // Each press from a task of its own, as a click comes: a
                // press from the last one's timers would have the program's
                // timers clamped for nesting.
                const task = () => new Promise((resolve) => {
                    const channel = new MessageChannel();
                    channel.port1.onmessage = resolve;
                    channel.port2.postMessage(0);
                });
                for (let i = 0; i < presses; ++i) {
                    await task();
                    const start = performance.now();
                    await new Promise((resolve, reject) => {
                        const late = setTimeout(() => reject(new Error(`press ${i}: no new row after 10 s`)), 10000);
                        const seen = new MutationObserver((records) => {
                            if (records.some((r) => r.addedNodes.length > 0)) {
                                seen.disconnect();
                                clearTimeout(late);
                                resolve();
                            }
                        });
                        seen.observe(log, { childList: true });
                        button.click();
                    });
                    ms += performance.now() - start;
                }
                return { ms: ms / presses, bytes: window.tivlonUpdateBytes / presses, rows: log.childNodes.length };
            }, 1000));
        }
        return thousands;
    } finally {
        await t.close();
    }
}

const browser = await launch();
const server = await serve(site);
const plainHost = await serve(site, { encodings: [] });
try {
    console.log(`first frame after navigation: ${await firstFrames(browser, server.url)}`);
    const slow = { latency: 50, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 };
    console.log(`first frame from a plain host at 10 Mbit/s, 50 ms: ${await firstFrames(browser, plainHost.url, slow)}`);
    const context = await browser.createBrowserContext();
    try {
        const thousands = await mirrorPresses(context, server.url);
        console.log('the mirror over 10^4 presses, each thousand: ms a press, bytes an update, rows in the log');
        thousands.forEach((k, i) => console.log(`  presses ${String(i * 1000 + 1).padStart(5)}-${String((i + 1) * 1000).padEnd(5)} `
            + `${k.ms.toFixed(2).padStart(6)} ms ${k.bytes.toFixed(0).padStart(6)} bytes ${String(k.rows).padStart(6)} rows`));
        const first = thousands[0].ms, last = thousands[thousands.length - 1].ms;
        console.log(`the mirror's cost a press, the last thousand against the first: ${(last / first).toFixed(2)}`);
    } finally {
        await context.close();
    }
} finally {
    await browser.close();
    await server.close();
    await plainHost.close();
}
