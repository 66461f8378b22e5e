// The page as it opens: its title, the window's place, how the files come,
// the ten lines start-up writes and their exact copy, and the first frame
// against the desktop's; in each of the three engines.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { Tivlon, splitStamp, texts } from './support/app.mjs';
import { engines } from './support/engines.mjs';
import { decodePng } from './support/png.mjs';
import { desktopFrame, shotPath, start } from './support/session.mjs';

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

    test('start-up writes ten lines, and the copy is exactly the journal', async () => {
        const opened = Date.now();
        const copied = await t.clipboard().catch(() => '');
        const lines = await t.journal();
        const expected = [];
        for (let n = 1; n <= 5; ++n)
            expected.push(`Создается обьект состояния номер ${n}`, `Регистрация в обьекте App состояния с номером ${n}`);
        assert.deepEqual(texts(lines), expected);
        // Each line is its stamp, one blank and its text: nothing else, and no
        // line break after the last.
        const raw = await t.clipboard();
        assert.notEqual(raw, copied);
        assert.equal(raw, lines.join('\n'));
        for (const line of lines) {
            const [stamp, text] = splitStamp(line);
            assert.equal(line, `${stamp} ${text}`);
            assert.match(stamp, /^\d{1,2}:\d\d:\d\d( [AP]M)?$/);
            const [h, m, s] = stamp.split(/[: ]/).map(Number);
            const pm = stamp.endsWith('PM');
            const at = new Date(opened);
            at.setHours((stamp.includes('M') ? h % 12 + (pm ? 12 : 0) : h), m, s);
            assert.ok(Math.abs(at - opened) < 60000, `stamp ${stamp} is not the time of the start`);
        }
    });

    test('the first frame is the desktop\'s, pixel for pixel but for the stamps and the text\'s edges', async () => {
        // The desktop's frame in the page's locale: US English, or C where
        // the browser takes that from the machine.
        const locale = await t.page.evaluate(() => navigator.language);
        // The stamps differ by the time each was taken: the journal's first
        // columns are left out, as wide as the stamp in the fixed-pitch face.
        const [stamp] = splitStamp((await t.journal())[0]);
        const desktop = decodePng(readFileSync(desktopFrame(stamp, locale)));
        const page = firstFrame;
        assert.deepEqual([page.width, page.height], [desktop.width, desktop.height]);
        const journal = { left: 8, top: 356, right: 8 + 677, bottom: 356 + 109 };
        const stampRight = journal.left + 4 + Math.ceil(7.3 * stamp.length);
        let differ = 0;
        let worst = 0;
        for (let y = 0; y < page.height; ++y)
            for (let x = 0; x < page.width; ++x) {
                if (y >= journal.top && y < journal.bottom && x >= journal.left && x < stampRight)
                    continue;
                const a = page.rgb(x, y);
                const b = desktop.rgb(x, y);
                const d = Math.max(Math.abs((a >> 16) - (b >> 16)), Math.abs(((a >> 8) & 0xff) - ((b >> 8) & 0xff)),
                    Math.abs((a & 0xff) - (b & 0xff)));
                worst = Math.max(worst, d);
                if (d > 48)
                    ++differ;
            }
        console.log(`first frame: ${differ} pixels differ by more than 48 in a channel, the most ${worst}`);
        assert.ok(differ <= 40, `${differ} pixels differ`);
    });
});
