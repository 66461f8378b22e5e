// The control panel and the journal by real input: the filter's check
// boxes, clicks while the face walks, the rings the keyboard's focus is
// seen by, selecting the journal's text by keyboard, and its context menu
// in Russian. The filter, the clicks while the face walks and the rings in
// each of the three engines, the rest in Chromium.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { Tivlon, delay, texts, waitFor } from './support/app.mjs';
import { decodePng } from './support/png.mjs';
import { engines } from './support/engines.mjs';
import { chart, shotPath, start } from './support/session.mjs';

const EVENTS = 0; // the filter's first check box

for (const engine of engines()) describe(engine, () => {
    let session;
    before(async () => { session = await start(undefined, engine); });
    after(() => session?.close());

    test('the filter: what is unticked is not written', async () => {
        const { step } = chart();
        const t = await Tivlon.open(session.browser, session.url);
        const from = (await t.journal()).length;
        await t.toggle(EVENTS);
        await t.press(2); // ignored in state 1: with events off it leaves nothing
        await t.press(1);
        await t.waitForMove();
        await t.toggle(EVENTS);
        await t.press(4); // ignored in state 2: only its event line
        const written = texts((await t.journal()).slice(from));
        const expected = step(1, 1).lines.filter((l) => l.category !== EVENTS).map((l) => l.text)
            .concat(step(2, 4).lines.map((l) => l.text));
        assert.deepEqual(written, expected);
        await t.close();
    });

    test('clicks while the face walks change nothing', async () => {
        const { step } = chart();
        const t = await Tivlon.open(session.browser, session.url);
        const from = (await t.journal()).length;
        const started = Date.now();
        await t.press(3);
        // A button and a check box early in the walk, a button late in it.
        await delay(300);
        await t.press(1);
        await t.toggle(EVENTS);
        await delay(Math.max(0, 700 - (Date.now() - started)));
        await t.press(2);
        await t.waitForMove();
        const lines = (l) => l.map((x) => x.text);
        assert.deepEqual(texts((await t.journal()).slice(from)), lines(step(1, 3).lines));
        await t.press(1); // the panel is open again, and events are still written
        await t.waitForMove();
        assert.deepEqual(texts((await t.journal()).slice(from)), lines(step(1, 3).lines).concat(lines(step(4, 1).lines)));
        await t.close();
    });
    test('the keyboard\'s focus seen: Tab to "Событие 1" rings its place alone, Shift+Tab back rings the window outside its pixels', async () => {
        const t = await Tivlon.open(session.browser, session.url);
        assert.ok(await waitFor(() => t.page.evaluate(() => document.querySelectorAll('#mirror button').length === 9), 10000),
            'no mirror');
        const focused = () => t.page.evaluate(() => document.activeElement?.id || document.activeElement?.textContent);
        assert.equal(await focused(), 'canvas');
        // The band just outside the window's left edge, half-way down.
        const band = async () => {
            const shot = decodePng(Buffer.from(await t.page.screenshot({
                clip: { x: t.box.x - 3, y: t.box.y + t.box.height / 2, width: 3, height: 1 },
            })));
            return [0, 1, 2].map((x) => shot.rgb(x, 0));
        };
        // The pixels that differ, inside the box given (window pixels) and
        // outside it, but for the journal, whose stamps and caret may change.
        const changes = (a, b, [left, top, width, height]) => {
            let inside = 0, outside = 0;
            for (let y = 0; y < a.height; ++y)
                for (let x = 0; x < a.width; ++x)
                    if (a.rgb(x, y) !== b.rgb(x, y)) {
                        if (x >= left && x < left + width && y >= top && y < top + height)
                            ++inside;
                        else if (y < 340)
                            ++outside;
                    }
            return { inside, outside };
        };
        const window = await t.screenshot();
        await t.keys('Tab');
        assert.equal(await focused(), 'Событие 1');
        const away = await band();
        // The button's box in the window: (540, 20), 141 by 22.
        let seen;
        const ring = await waitFor(async () => {
            seen = changes(await t.screenshot(shotPath(`${engine}-ring-button`)), window, [540, 20, 141, 22]);
            return seen.inside > 300 && seen.outside === 0;
        }, 5000, 50);
        assert.ok(ring, `no ring over the button alone: ${JSON.stringify(seen)}`);
        await t.keys('Shift', 'Tab');
        assert.equal(await focused(), 'canvas');
        let now;
        const around = await waitFor(async () => (now = await band()).some((c, i) => c !== away[i]), 5000, 50);
        assert.ok(around, `no ring beside the window: ${now.map((c) => c.toString(16))}`);
        await t.page.screenshot({ path: shotPath(`${engine}-ring-window`) });
        seen = changes(await t.screenshot(), window, [0, 0, 0, 0]);
        assert.equal(seen.outside, 0, 'the ring changed the window\'s own pixels');
        await t.close();
    });
});

// A key as a Russian keyboard sends it: the letter on the key, not the
// Latin one printed beside it.
async function typeRussian(t, letter, code) {
    const cdp = await t.page.createCDPSession();
    for (const type of ['keyDown', 'keyUp'])
        await cdp.send('Input.dispatchKeyEvent', { type, key: letter, code, text: type === 'keyDown' ? letter : undefined,
            unmodifiedText: letter, windowsVirtualKeyCode: code.charCodeAt(3) });
    await cdp.detach();
}

// The rest in Chromium alone: it is the same page, input and program.
for (const engine of engines(['chromium'])) describe(engine, () => {
    let session;
    before(async () => { session = await start(undefined, engine); });
    after(() => session?.close());

    test('the journal\'s text is selected by keyboard and copied as selected', async (c) => {
        const t = await Tivlon.open(session.browser, session.url);
        const lines = await t.journal();
        assert.equal(lines.length, 10);
        const all = lines.join('\n');
        // The copied span from the journal's start: its first and last line and
        // column (-1: the line's end).
        const offset = (line, column) =>
            lines.slice(0, line).reduce((n, l) => n + l.length + 1, 0) + (column < 0 ? lines[line].length : column);
        const cases = [
            ['Shift+End', [['Shift', 'End']], [0, 0, 0, -1]],
            ['Shift+Right three times', [['Shift', 'ArrowRight'], ['Shift', 'ArrowRight'], ['Shift', 'ArrowRight']], [0, 0, 0, 3]],
            ['Shift+Down twice', [['Shift', 'ArrowDown'], ['Shift', 'ArrowDown']], [0, 0, 2, 0]],
            ['Ctrl+Shift+End', [['Control', 'Shift', 'End']], [0, 0, 9, -1]],
            ['Ctrl+End, Shift+Home', [['Control', 'End'], ['Shift', 'Home']], [9, 0, 9, -1]],
            ['Ctrl+End, Shift+Up, Shift+Home, Shift+Left',
                [['Control', 'End'], ['Shift', 'ArrowUp'], ['Shift', 'Home'], ['Shift', 'ArrowLeft']], [7, -1, 9, -1]],
        ];
        for (const [name, keys, [l0, c0, l1, c1]] of cases) {
            await c.test(name, async () => {
                await t.page.evaluate(() => navigator.clipboard.writeText('-'));
                await t.click([300, 400]);
                await t.keys('Control', 'End');
                await t.keys('Control', 'Home');
                for (const k of keys)
                    await t.keys(...k);
                await t.keys('Control', 'KeyC');
                const copied = await waitFor(async () => { const x = await t.clipboard(); return x !== '-' && x; }, 5000);
                assert.equal(copied, all.slice(offset(l0, c0), offset(l1, c1)));
            });
        }
        await t.close();
    });

    test('the journal\'s context menu opens by the right button, in Russian', async () => {
        const t = await Tivlon.open(session.browser, session.url);
        const lines = await t.journal();
        // The first line selected, then the menu.
        await t.click([300, 400]);
        await t.keys('Control', 'Home');
        await t.keys('Shift', 'End');
        const before = await t.screenshot();
        await t.click([300, 400], { button: 'right' });
        // Drawn: the menu's light face over the dark journal, right of the click.
        const light = (shot) => {
            let n = 0;
            for (let y = 360; y < 460; ++y)
                for (let x = 305; x < 500; ++x)
                    if (shot.rgb(x, y) !== before.rgb(x, y) && (shot.rgb(x, y) & 0xff) > 0xc0 && (shot.rgb(x, y) >> 16) > 0xc0)
                        ++n;
            return n;
        };
        const shown = await waitFor(async () => light(await t.screenshot()) > 2000, 5000, 50);
        await t.screenshot(shotPath('context-menu'));
        assert.ok(shown, 'no menu drawn');
        // "&Копировать": its Russian mnemonic copies the selection and closes the menu.
        await t.page.evaluate(() => navigator.clipboard.writeText('-'));
        await typeRussian(t, 'к', 'KeyR');
        const copied = await waitFor(async () => { const x = await t.clipboard(); return x !== '-' && x; }, 5000);
        assert.equal(copied, lines[0]);
        assert.ok(await waitFor(async () => light(await t.screenshot()) < 100, 5000, 50), 'the menu stays');
        // The copies, the menu's among them, said nothing in the console.
        assert.deepEqual(t.console, []);
        await t.close();
    });
});
