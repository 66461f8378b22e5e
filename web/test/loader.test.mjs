// Where the page cannot start the program it says why, in Russian, instead
// of staying blank: a browser without WebAssembly, and a download that
// fails. A browser without WebGL starts it: the window is drawn in 2D.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { start } from './support/session.mjs';

let session;
before(async () => { session = await start(); });
after(() => session?.close());

const cases = [
    {
        name: 'no WebAssembly',
        before: () => { delete window.WebAssembly; },
        says: /не поддерживает WebAssembly/,
    },
    {
        name: 'the program does not download',
        block: /tivlon\.wasm(\.gz)?$/,
        says: /Не удалось загрузить Тивлон/,
    },
];

for (const c of cases) {
    test(`a clear line where the page cannot start: ${c.name}`, async () => {
        const page = await session.browser.newPage();
        if (c.before)
            await page.evaluateOnNewDocument(c.before);
        if (c.block) {
            await page.setRequestInterception(true);
            page.on('request', (r) => (c.block.test(r.url()) ? r.respond({ status: 404, body: '' }) : r.continue()));
        }
        await page.goto(session.url);
        await page.waitForFunction(() => document.getElementById('screen').dataset.state === 'failed',
            { timeout: 30000, polling: 50 });
        const shown = await page.$eval('#message', (m) => ({
            text: m.textContent,
            visible: !!(m.offsetWidth && m.offsetHeight) && getComputedStyle(m).visibility !== 'hidden',
            progress: !document.getElementById('progress').hidden,
            canvas: getComputedStyle(document.getElementById('canvas')).visibility !== 'hidden',
        }));
        assert.match(shown.text, c.says);
        assert.ok(shown.visible, 'the line is not shown');
        assert.ok(!shown.progress, 'the progress bar stays');
        assert.ok(!shown.canvas, 'the canvas stays under the line');
        await page.close();
    });
}

test('a browser without WebGL shows the window', async () => {
    const page = await session.browser.newPage();
    await page.evaluateOnNewDocument(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
            return /webgl/.test(type) ? null : getContext.call(this, type, ...rest);
        };
    });
    await page.goto(session.url);
    await page.waitForFunction(() => document.getElementById('screen').dataset.state !== 'loading',
        { timeout: 30000, polling: 50 });
    const seen = await page.evaluate(() => ({
        state: document.getElementById('screen').dataset.state,
        message: document.getElementById('message').textContent,
        frame: performance.getEntriesByName('tivlon-first-frame').length,
    }));
    assert.deepEqual({ state: seen.state, frame: seen.frame }, { state: 'running', frame: 1 },
        `the page says: ${seen.message}`);
    await page.close();
});
