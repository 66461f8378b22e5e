// The page as it opens: its title, the window's place, how the files come,
// the ten lines start-up writes and their exact copy, and the first frame
// against the desktop's; in each of the three engines.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { Tivlon } from './support/app.mjs';
import { engines } from './support/engines.mjs';
import { sameFirstFrame, startUpLines } from './support/first.mjs';
import { shotPath, start } from './support/session.mjs';

for (const engine of engines()) describe(engine, () => {
    let session;
    let t;
    let firstFrame;
    before(async () => {
        session = await start(undefined, engine);
        t = await Tivlon.open(session.browser, session.url);
        // Before anything is clicked.
        firstFrame = await t.screenshot(shotPath(`first-frame-${engine}`));
    });
    after(() => session?.close());

    test('the page: title, the window centred at its size above the licence line, the files as a static host sends them', async () => {
        assert.equal(t.state, 'running', t.console.join('\n'));
        assert.equal(await t.page.title(), 'Тивлон');
        const viewport = t.page.viewport();
        const room = await t.page.$eval('#licenses', (l) => l.getBoundingClientRect().top - parseFloat(getComputedStyle(l).marginTop));
        assert.deepEqual([t.box.width, t.box.height], [692, 473]);
        assert.ok(Math.abs(t.box.x + t.box.width / 2 - viewport.width / 2) <= 1, `canvas at ${t.box.x}`);
        assert.ok(Math.abs(t.box.y + t.box.height / 2 - room / 2) <= 1, `canvas at ${t.box.y}`);
        // Brotli where the browser takes it; WebKit asks for gzip only.
        const wasm = session.server.sent.find((s) => s.path === '/tivlon.wasm');
        assert.deepEqual([wasm.type, wasm.encoding], ['application/wasm', wasm.accepted.includes('br') ? 'br' : 'gzip']);
        const icon = session.server.sent.find((s) => s.path.startsWith('/favicon.'));
        assert.equal(icon?.status, 200);
        assert.deepEqual(t.console.filter((l) => /^(error|pageerror)/.test(l)), []);
    });

    test('start-up writes ten lines, and the copy is exactly the journal', () => startUpLines(t));

    test('the first frame is the desktop\'s, pixel for pixel but for the stamps and the text\'s edges',
        () => sameFirstFrame(t, firstFrame));
});
