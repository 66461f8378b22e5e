// Prints the browser edition's figures: the size of each of the site's
// files as sent plain, gzip'd and brotli'd, and the time from navigation to
// the window's first frame over five fresh loads from a local server
// (median, fastest, slowest), then over five from a host that sends files
// as they are (the page fetches tivlon.wasm.gz and unpacks it), at
// 10 Mbit/s with 50 ms latency; the single file's size and its first frame
// over five loads from disk (file://); and what the page's mirror costs a press
// over 10^4 presses, which does not grow with the journal. Then the first
// frame with the processor as it is and slowed four times (Chromium's
// Emulation.setCPUThrottlingRate): of a first visit (median of five, each in
// a browser context of its own) and of a repeat visit (median of four, in
// one context after a first), from a host that sends files as they are, one
// that sends the .br copies, and the single file from disk, with the
// machine's load and the processors this process may use beside them.
// Figures to read, not limits to pass. Run it pinned to processors of its
// own on a shared machine: taskset -c 6-9 node web/measure.mjs SITE_DIR.
//   node web/measure.mjs SITE_DIR
//   TIVLON_MEASURE=slowed  the first frames by processor speed alone
//   TIVLON_MEASURE=quick   all but those, which take minutes on two cores

import { readFileSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { Tivlon, delay, waitFor } from './test/support/app.mjs';
import { launch } from './test/support/browser.mjs';
import { launch as launchEngine } from './test/support/engines.mjs';
import { serve } from './test/support/server.mjs';

const site = path.resolve(process.argv[2] || 'build-web/site');
const mb = (bytes) => (bytes / 1e6).toFixed(2).padStart(6) + ' MB';
const size = (file) => { try { return statSync(file).size; } catch { return NaN; } };

console.log('file            plain      gzip    brotli');
for (const f of ['index.html', 'loader.js', 'tivlon.js', 'tivlon.wasm']) {
    const p = path.join(site, f);
    console.log(`${f.padEnd(12)} ${mb(size(p))} ${mb(size(p + '.gz'))} ${mb(size(p + '.br'))}`);
}
const single = path.join(site, 'tivlon.html');
console.log(`the single file, tivlon.html: ${mb(size(single))} (${size(single)} bytes)`);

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

// Chromium for a table. Closing it after visits whose service workers
// still start, the driver may write to its pipe once it has gone: that is
// no figure's failure.
async function chromium() {
    const browser = await launch();
    for (const pipe of browser.process()?.stdio.slice(3) ?? [])
        pipe?.on('error', () => {});
    return browser;
}

// The page loaded in a new tab of context with its processor slowed by
// rate, to its first frame: the frame's time after navigation, and the page.
async function openSlowed(context, url, rate) {
    const page = await context.newPage();
    if (rate !== 1) {
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    }
    await page.goto(url);
    // Waited for by one call that the page answers when its state changes:
    // polling would run the driver's script on the slowed thread meanwhile.
    const state = await page.evaluate(() => new Promise((resolve) => {
        const screen = document.getElementById('screen');
        const settled = () => ['running', 'failed'].includes(screen.dataset.state);
        if (settled())
            return resolve(screen.dataset.state);
        new MutationObserver((records, observer) => {
            if (settled()) {
                observer.disconnect();
                resolve(screen.dataset.state);
            }
        }).observe(screen, { attributes: true, attributeFilter: ['data-state'] });
    }));
    if (state !== 'running')
        throw new Error(`the page did not start at ×${rate}`);
    const ms = await page.evaluate(() => performance.getEntriesByName('tivlon-first-frame')[0]?.startTime);
    return { page, ms };
}

const median = (times) => {
    const sorted = [...times].sort((a, b) => a - b);
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// A browser context of a visit's own, in the browser given. Chromium, asked
// for one just after another closed while its service worker still
// started, may answer that no such session is found: it is asked again.
function newContext(browser) {
    return async () => {
        for (let tries = 1; ; ++tries) {
            try {
                const c = await browser.createBrowserContext();
                return { context: c, close: () => c.close() };
            } catch (e) {
                if (tries === 5 || !/Session with given id not found/.test(e.message))
                    throw e;
                await delay(200 * tries);
            }
        }
    };
}

// Five first visits, each in a context of its own; then one context's
// first visit, kept open until the site is kept offline (where it can be)
// and for 3 s more, in which V8 may write its code cache, then four repeat
// visits in it, each a new tab after the last one closed.
async function visits(fresh, url, rate) {
    const first = [];
    for (let i = 0; i < 5; ++i) {
        const { context, close } = await fresh();
        try {
            const t = await openSlowed(context, url, rate);
            first.push(t.ms);
        } finally {
            await close();
        }
    }
    const repeat = [];
    const { context, close } = await fresh();
    try {
        const t = await openSlowed(context, url, rate);
        await t.page.waitForFunction(() => ['ready', 'unavailable'].includes(document.getElementById('screen').dataset.offline),
            { timeout: 60000, polling: 50 }).catch(() => {});
        await delay(3000);
        await t.page.close();
        for (let i = 0; i < 4; ++i) {
            const r = await openSlowed(context, url, rate);
            repeat.push(r.ms);
            await delay(500);
            await r.page.close();
        }
    } finally {
        await close();
    }
    return { first, repeat };
}

function machine() {
    const load = readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
    const allowed = (readFileSync('/proc/self/status', 'utf8').match(/^Cpus_allowed_list:\s*(.*)$/m) || [])[1];
    return `load ${load}, ${os.cpus().length} processors, this process on ${allowed}`;
}

async function slowedTable(fresh, hosts, rates = [1, 4]) {
    const ms = (x) => `${x.toFixed(0)} ms`.padStart(8);
    const list = (xs) => xs.map((x) => x.toFixed(0)).join(', ');
    console.log(`first frame by processor speed (${machine()}):`);
    console.log('  from                  CPU   first visit   repeat visit   (first visits; repeat visits)');
    for (const [name, url] of hosts) {
        for (const rate of rates) {
            const v = await visits(fresh, url, rate);
            console.log(`  ${name.padEnd(20)} ×${rate}   ${ms(median(v.first))}      ${ms(median(v.repeat))}       `
                + `(${list(v.first)}; ${list(v.repeat)})`);
        }
    }
    console.log(`  after: ${machine()}`);
}

// 10^4 presses of "Событие 4" in state 1 through the mirror, each one line
// in the journal and no move. For each thousand, a press's mean time in
// three parts: from the press to the update in the page (the program's
// press, then the mirror's walk and what it reads of the journal), the
// page's mirror applying it, and what the program does after it in that
// turn; and the bytes of an update (its JSON, seen as the page parses it).
async function mirrorPresses(browser, url) {
    const t = await Tivlon.open(browser, url);
    try {
        if (t.state !== 'running')
            throw new Error(`the page did not start: ${t.console.join('\n')}`);
        const mirrored = await waitFor(() => t.page.evaluate(() => !!document.querySelector('#mirror [role=log]')), 30000);
        if (!mirrored)
            throw new Error(`the mirror has no log: ${t.console.join('\n')}`);
        await t.page.evaluate(() => {
            const seen = window.tivlonSeen = { bytes: 0, parsed: 0, appended: 0 };
            const parse = JSON.parse;
            JSON.parse = function (text) {
                if (typeof text === 'string' && text.startsWith('{"lines"')) {
                    seen.bytes += new TextEncoder().encode(text).length;
                    seen.parsed = performance.now();
                }
                return parse.apply(this, arguments);
            };
            const log = document.querySelector('#mirror [role=log]');
            const append = Node.prototype.appendChild;
            Node.prototype.appendChild = function () {
                const row = append.apply(this, arguments);
                if (this.parentNode === log)
                    seen.appended = performance.now();
                return row;
            };
        });
        const thousands = [];
        for (let k = 0; k < 10; ++k) {
            thousands.push(await t.page.evaluate(async (presses) => {
                const seen = window.tivlonSeen;
                const log = document.querySelector('#mirror [role=log]');
                const button = [...document.querySelectorAll('#mirror button')].find((b) => b.textContent === 'Событие 4');
                // Each press from a task of its own, as a click comes: one
                // from the last press's timers would have the program's
                // timers clamped for nesting.
                const task = () => new Promise((resolve) => {
                    const channel = new MessageChannel();
                    channel.port1.onmessage = resolve;
                    channel.port2.postMessage(0);
                });
                const sum = { toPage: 0, inPage: 0, after: 0 };
                seen.bytes = 0;
                for (let i = 0; i < presses; ++i) {
                    await task();
                    const start = performance.now();
                    await new Promise((resolve, reject) => {
                        const late = setTimeout(() => reject(new Error(`press ${i}: no new row after 10 s`)), 10000);
                        const rows = new MutationObserver((records) => {
                            if (records.some((r) => r.addedNodes.length > 0)) {
                                rows.disconnect();
                                clearTimeout(late);
                                resolve();
                            }
                        });
                        rows.observe(log, { childList: true, subtree: true });
                        button.click();
                    });
                    const end = performance.now();
                    sum.toPage += seen.parsed - start;
                    sum.inPage += seen.appended - seen.parsed;
                    sum.after += end - seen.appended;
                }
                return { toPage: sum.toPage / presses, inPage: sum.inPage / presses, after: sum.after / presses,
                    bytes: seen.bytes / presses, rows: log.querySelectorAll(':scope > div > div').length };
            }, 1000));
        }
        return thousands;
    } finally {
        await t.close();
    }
}

const server = await serve(site);
const plainHost = await serve(site, { encodings: [] });
// Hosts as a school's are: each file with its validators, kept by the
// browser's cache for a repeat visit.
const plainKept = await serve(site, { encodings: [], caching: true });
const brKept = await serve(site, { caching: true });
try {
    if (process.env.TIVLON_MEASURE !== 'quick')
        await slowedTables();
    if (process.env.TIVLON_MEASURE !== 'slowed')
        await otherFigures();
} finally {
    await server.close();
    await plainHost.close();
    await plainKept.close();
    await brKept.close();
}

async function slowedTables() {
    // Each table in a browser of its own, ended before the next starts.
    const slowed = await chromium();
    try {
        await slowedTable(newContext(slowed), [['a plain host', plainKept.url], ['a .br host', brKept.url],
            ['the single file', pathToFileURL(single).href]]);
    } finally {
        await slowed.close();
    }
    // Firefox over WebDriver BiDi has no slowed processor: its figures at
    // the processor's speed.
    const firefox = await launchEngine('firefox');
    try {
        console.log('Firefox:');
        await slowedTable(newContext(firefox), [['a plain host', plainKept.url], ['a .br host', brKept.url]], [1]);
    } finally {
        await firefox.close();
    }
}

async function otherFigures() {
    const browser = await chromium();
    try {
        console.log(`first frame after navigation: ${await firstFrames(browser, server.url)}`);
        const slow = { latency: 50, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 };
        console.log(`first frame from a plain host at 10 Mbit/s, 50 ms: ${await firstFrames(browser, plainHost.url, slow)}`);
        console.log(`first frame of the single file from disk: ${await firstFrames(browser, pathToFileURL(single).href)}`);
        const context = await browser.createBrowserContext();
        try {
            const thousands = await mirrorPresses(context, server.url);
            const ms = (x) => x.toFixed(2).padStart(5) + ' ms';
            console.log('the mirror over 10^4 presses, a press in each thousand: to the page, in the page, the rest of its turn;'
                + ' bytes an update, rows in the log');
            thousands.forEach((k, i) => console.log(`  ${String(i * 1000 + 1).padStart(5)}-${String((i + 1) * 1000).padEnd(5)} `
                + `${ms(k.toPage)} ${ms(k.inPage)} ${ms(k.after)} ${k.bytes.toFixed(0).padStart(5)} bytes ${String(k.rows).padStart(5)} rows`));
            const mirror = (k) => k.toPage + k.inPage;
            const press = (k) => k.toPage + k.inPage + k.after;
            console.log(`a press, the last thousand against the first: the mirror's part ${(mirror(thousands[9]) / mirror(thousands[0])).toFixed(2)}, `
                + `the whole ${(press(thousands[9]) / press(thousands[0])).toFixed(2)}`);
        } finally {
            await context.close();
        }
    } finally {
        await browser.close();
    }
}
