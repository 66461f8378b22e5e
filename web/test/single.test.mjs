// The single file, copied alone into an empty folder and opened by its
// file:// URL as a double-click opens it: the start-up lines, the first
// frame against the desktop's, the walk over every pair of state and
// event, the licences read with the network off, nothing fetched but the
// file itself; a copy cut short or damaged says so in Russian; and the
// site's own page opened from disk sends a person to it; in each of the
// three engines.
//   TIVLON_SINGLE  the single file (default: tivlon.html of the site)

import assert from 'node:assert/strict';
import { copyFile, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { Tivlon } from './support/app.mjs';
import { engines, launch } from './support/engines.mjs';
import { sameFirstFrame, startUpLines } from './support/first.mjs';
import { SITE, shotPath } from './support/session.mjs';
import { walkEveryCell } from './support/walk.mjs';

const SINGLE = process.env.TIVLON_SINGLE || path.join(SITE, 'tivlon.html');
const DAMAGED = /^Файл Тивлона повреждён: он скачан не полностью или изменён при пересылке\. Скачайте его заново\.$/;

// A folder of its own holding only the file, or what is made of it.
const folders = [];
async function alone(bytes) {
    const dir = await mkdtemp(path.join(os.tmpdir(), 'tivlon-single-'));
    folders.push(dir);
    const file = path.join(dir, 'tivlon.html');
    if (bytes)
        await writeFile(file, bytes);
    else
        await copyFile(SINGLE, file);
    return pathToFileURL(file).href;
}
after(() => Promise.all(folders.map((d) => rm(d, { recursive: true, force: true }))));

// The page's line once it has started or given up, and whether anything it
// raised went uncaught.
async function failedLine(browser, url, before) {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    if (before)
        await page.evaluateOnNewDocument(before);
    await page.goto(url);
    await page.waitForFunction(() => ['running', 'failed'].includes(document.getElementById('screen').dataset.state),
        { timeout: 30000, polling: 50 });
    const [line, state] = await page.$eval('#message', (m) => [m.textContent, document.getElementById('screen').dataset.state]);
    await page.close();
    return { line, errors, state };
}

for (const engine of engines()) describe(engine, () => {
    let browser;
    let url;
    let t;
    let firstFrame;
    const requests = [];
    before(async () => {
        url = await alone();
        browser = await launch(engine);
        t = await Tivlon.open(browser, url, undefined, undefined, (page) => {
            // Everything the page asks for, as Chromium's network log has it.
            if (engine === 'chromium')
                page.on('request', (r) => requests.push(r.url()));
        });
        firstFrame = await t.screenshot(shotPath(`single-first-frame-${engine}`));
    });
    after(() => browser?.close());

    test('opened from disk it starts, and writes the ten lines of start-up', async () => {
        assert.equal(t.state, 'running', t.console.join('\n'));
        assert.equal(await t.page.title(), 'Тивлон');
        assert.deepEqual([t.box.width, t.box.height], [692, 473]);
        await startUpLines(t);
    });

    test('the first frame is the desktop\'s', () => sameFirstFrame(t, firstFrame));

    test('a walk over every pair of state and event', () => walkEveryCell(t, `single-walk-${engine}`));

    test('the licences, with where Qt\'s source is, read from the file with the network off', async () => {
        if (engine === 'chromium')
            await t.page.setOfflineMode(true);
        const link = await t.page.$eval('#licenses', (l) => {
            const r = l.getBoundingClientRect();
            return { x: r.x + r.width / 2, y: r.y + r.height / 2, text: l.textContent };
        });
        assert.equal(link.text, 'Лицензии и исходный код');
        await t.page.mouse.click(link.x, link.y);
        await t.page.waitForFunction(() => document.querySelector('#license-view:not([hidden]) pre'),
            { timeout: 10000, polling: 50 });
        const view = await t.page.$eval('#license-view', (v) => ({
            names: [...v.querySelectorAll('h2')].map((h) => h.textContent),
            texts: [...v.querySelectorAll('pre')].map((p) => p.textContent),
        }));
        assert.equal(view.names[0], 'README.txt');
        assert.match(view.texts[0], /^Тивлон в браузере: что в него входит и под какими лицензиями/);
        for (const name of ['tivlon.txt', 'qt-LGPL-3.txt', 'qt-GPL-3.txt', 'qt-source.txt', 'fonts-liberation2.txt',
            'emscripten.txt', 'qt6-translations-l10n.txt'])
            assert.ok(view.names.includes(name), `no ${name} among ${view.names}`);
        for (const [name, text] of view.names.map((n, i) => [n, view.texts[i]]))
            assert.equal(text, (await readFile(path.join(SITE, 'licenses', name), 'utf8')).replace(/^\ufeff/, ''), name);
        assert.match(view.texts[view.names.indexOf('qt-LGPL-3.txt')], /GNU LESSER GENERAL PUBLIC LICENSE/);
        await t.page.screenshot({ path: shotPath(`single-licenses-${engine}`) });
        await t.page.$eval('#license-view button', (b) => b.click());
        assert.equal(await t.page.$eval('#license-view', (v) => v.hidden), true);
        if (engine === 'chromium')
            await t.page.setOfflineMode(false);
    });

    if (engine === 'chromium') {
        test('nothing is fetched but the file itself', () => {
            assert.deepEqual(requests.filter((r) => !r.startsWith('data:')), [url]);
        });
    }

    const cuts = [
        ['cut short in the program', (b) => b.subarray(0, Math.floor(b.length / 2))],
        ['cut short in the loader', (b) => b.subarray(0, b.indexOf('function fetchWasm'))],
        ['cut short just after the loader', (b) => b.subarray(0, b.indexOf('<script type="application/octet-stream"'))],
        ['cut short before its last mark', (b) => b.subarray(0, b.lastIndexOf('<div id="tivlon-end"'))],
        ['changed in the program', (b) => {
            const c = Buffer.from(b);
            const at = c.indexOf('id="tivlon-program"') + 2e6;
            c[at] = c[at] === 0x41 ? 0x42 : 0x41;
            return c;
        }],
    ];
    for (const [name, damage] of engine === 'chromium' ? cuts : cuts.slice(0, 1)) {
        test(`a copy ${name} says the file is damaged, with nothing uncaught`, async () => {
            const damaged = await alone(damage(await readFile(SINGLE)));
            const { line, errors, state } = await failedLine(browser, damaged);
            assert.equal(state, 'failed');
            assert.match(line, DAMAGED);
            if (engine !== 'webkit') // WebDriver does not hand on WebKit's errors
                assert.deepEqual(errors, []);
        });
    }

    // Firefox lets a page opened from disk read the files beside it: there
    // the site starts. Chromium's case is offline.test.mjs's.
    if (engine !== 'chromium') test('the site\'s page opened from disk sends a person to the single file beside it', async () => {
        const { line, errors, state } = await failedLine(browser, pathToFileURL(path.join(SITE, 'index.html')).href);
        if (state === 'failed')
            assert.match(line, /^Сайт Тивлона не запускается из файла на диске: .* Откройте файл tivlon\.html из этой же папки/);
        else
            assert.equal(engine, 'firefox', `the site from disk: ${state}, ${line}`);
        if (engine !== 'webkit')
            assert.deepEqual(errors, []);
        assert.ok((await readFile(path.join(SITE, 'tivlon.html'))).length > 0);
    });

    if (engine === 'chromium') {
        const lacks = [
            ['WebAssembly', () => { delete window.WebAssembly; }, /не поддерживает WebAssembly/],
            ['DecompressionStream', () => { delete window.DecompressionStream; }, /не умеет распаковывать программу/],
        ];
        for (const [name, lack, says] of lacks) {
            test(`a browser without ${name} is told so`, async () => {
                const { line, errors, state } = await failedLine(browser, url, lack);
                assert.equal(state, 'failed');
                assert.match(line, says);
                assert.deepEqual(errors, []);
            });
        }
    }
});
