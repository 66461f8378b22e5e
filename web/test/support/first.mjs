// The page just opened, as the site's start and the single file's both
// check it: the ten lines start-up writes and their exact copy, and the
// first frame against the desktop's.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

import { splitStamp, texts } from './app.mjs';
import { decodePng } from './png.mjs';
import { desktopFrame } from './session.mjs';

// Start-up's lines on an open page t, copied as a person copies them.
export async function startUpLines(t) {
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
}

// The first frame, a screenshot taken before anything was clicked, against
// the desktop's, pixel for pixel but for the stamps and the text's edges.
export async function sameFirstFrame(t, firstFrame) {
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
}
