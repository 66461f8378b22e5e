// The window at any zoom and device pixel ratio: loaded at it, or changed
// to it before, during and after a move. Chromium's device metrics stand
// in for the zoom: both change the page's device pixel ratio, and with it
// the density Qt draws at. The screenshot, brought back to window pixels,
// must show what the window shows at 100 %, give or take the blur of a
// scaled canvas; a frame drawn from stale pixels, with red and blue
// swapped or a stretched corner, is off in a third of its pixels. Every
// case in Chromium; loaded at 50 %, 90 % and 200 %, and changed to 110 %
// and to 67 % before a move, in Firefox too, whose device pixel ratio
// WebDriver BiDi sets.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { Tivlon, waitFor } from './support/app.mjs';
import { engines } from './support/engines.mjs';
import { decodePng } from './support/png.mjs';
import { desktopFrame, shotPath, start } from './support/session.mjs';

const WIDTH = 692;
const HEIGHT = 473;
const VIEWPORT = { width: 900, height: 640 };

for (const engine of engines()) describe(engine, () => {
    let session;
    let afterMove;
    before(async () => {
        if (engine === 'webkit')
            return;
        session = await start(undefined, engine);
        // The window after one move at 100 %, to hold the other moves against.
        const t = await Tivlon.open(session.browser, session.url, { ...VIEWPORT, deviceScaleFactor: 1 });
        await t.press(1);
        await t.waitForMove();
        afterMove = await windowPixels(t);
        await t.close();
    });
    after(() => session?.close());

    // The canvas's screenshot in window pixels: each the mean of the device
    // pixels it covers.
    async function windowPixels(t, name) {
        const shot = decodePng(Buffer.from(await t.page.screenshot({ clip: t.box, path: name && shotPath(name) })));
        const scale = shot.width / WIDTH;
        const pixels = new Float32Array(WIDTH * HEIGHT * 3);
        for (let y = 0; y < HEIGHT; ++y)
            for (let x = 0; x < WIDTH; ++x) {
                const x0 = Math.floor(x * scale), x1 = Math.max(x0 + 1, Math.floor((x + 1) * scale));
                const y0 = Math.floor(y * scale), y1 = Math.max(y0 + 1, Math.floor((y + 1) * scale));
                const sum = [0, 0, 0];
                let n = 0;
                for (let yy = y0; yy < Math.min(y1, shot.height); ++yy)
                    for (let xx = x0; xx < Math.min(x1, shot.width); ++xx, ++n) {
                        const c = shot.rgb(xx, yy);
                        sum[0] += c >> 16;
                        sum[1] += (c >> 8) & 0xff;
                        sum[2] += c & 0xff;
                    }
                for (let ch = 0; ch < 3; ++ch)
                    pixels[(y * WIDTH + x) * 3 + ch] = sum[ch] / n;
            }
        return { pixels, rgb: (x, y) => {
            const o = (y * WIDTH + x) * 3;
            return (Math.round(pixels[o]) << 16) | (Math.round(pixels[o + 1]) << 8) | Math.round(pixels[o + 2]);
        } };
    }

    // The window pixels that no blend of the expected picture's pixels around
    // them explains: outside, in a channel, by more than 40, the range of
    // that channel over the 3 × 3 pixels there. The journal's stamps, taken
    // at other times, are left out.
    function unexplained(seen, expected) {
        let count = 0;
        for (let y = 0; y < HEIGHT; ++y)
            for (let x = 0; x < WIDTH; ++x) {
                if (y >= 356 && y < 465 && x < 100)
                    continue;
                const o = (y * WIDTH + x) * 3;
                let off = false;
                for (let ch = 0; ch < 3 && !off; ++ch) {
                    let lo = 255, hi = 0;
                    for (let dy = -1; dy <= 1; ++dy)
                        for (let dx = -1; dx <= 1; ++dx) {
                            const v = (expected.rgb(Math.min(WIDTH - 1, Math.max(0, x + dx)),
                                Math.min(HEIGHT - 1, Math.max(0, y + dy))) >> (16 - 8 * ch)) & 0xff;
                            lo = Math.min(lo, v);
                            hi = Math.max(hi, v);
                        }
                    off = seen.pixels[o + ch] < lo - 40 || seen.pixels[o + ch] > hi + 40;
                }
                if (off)
                    ++count;
            }
        return count;
    }

    // The canvas Qt sizes for a ratio: its CSS size times the ratio it draws
    // at, never below 1. Headless Chromium applies new device metrics when it
    // next presents a frame: a screenshot of a few pixels asks for one.
    async function waitForCanvasAt(t, ratio) {
        const want = Math.floor(WIDTH * Math.max(1, ratio));
        let width = 0;
        await waitFor(async () => {
            await t.page.screenshot({ clip: { x: 0, y: 0, width: 4, height: 4 } });
            width = await t.page.$eval('#canvas', (c) => c.width);
            return width === want;
        }, 10000, 50);
        assert.equal(width, want, `the canvas is ${width} pixels wide at a ratio of ${ratio}`);
    }

    const setRatio = (t, ratio) => t.page.setViewport({ ...VIEWPORT, deviceScaleFactor: ratio });

    const cases = [
        { name: 'loaded at 50 %', load: 0.5, firefox: true },
        { name: 'loaded at 67 %', load: 0.67 },
        { name: 'loaded at 90 %', load: 0.9, firefox: true },
        { name: 'loaded at 125 %', load: 1.25 },
        { name: 'loaded at 200 %', load: 2, firefox: true },
        { name: 'changed to 110 %, then a move', load: 1, before: 1.1, move: true, firefox: true },
        { name: 'changed to 67 %, then a move', load: 1, before: 0.67, move: true, firefox: true },
        { name: 'changed to 150 % during a move', load: 1, during: 1.5, move: true },
        { name: 'changed from 200 % to 50 % during a move', load: 2, during: 0.5, move: true },
        { name: 'changed to 175 % after a move', load: 1, move: true, after: 1.75 },
    ];

    for (const c of cases) {
        if (engine === 'firefox' && !c.firefox)
            continue;
        const skip = engine === 'webkit' && c.firefox && 'WebDriver sets neither the zoom nor the device pixel ratio of WebKitGTK';
        if (engine === 'webkit' && !skip)
            continue;
        test(`the window drawn right: ${c.name}`, { skip }, async () => {
            const t = await Tivlon.open(session.browser, session.url, { ...VIEWPORT, deviceScaleFactor: c.load });
            try {
                assert.equal(t.state, 'running', t.console.join('\n'));
                await waitForCanvasAt(t, c.load);
                if (c.before) {
                    await setRatio(t, c.before);
                    await waitForCanvasAt(t, c.before);
                }
                if (c.move) {
                    await t.press(1);
                    if (c.during) {
                        // Once the panel has locked, the face is on its way.
                        await waitFor(async () => !(await t.panelEnabled()), 5000, 10);
                        await setRatio(t, c.during);
                    }
                    await t.waitForMove();
                }
                if (c.after)
                    await setRatio(t, c.after);
                const ratio = c.after || c.during || c.before || c.load;
                await waitForCanvasAt(t, ratio);
                const seen = await windowPixels(t, `zoom-${engine}-${c.name.replace(/[^0-9a-z]+/gi, '-')}`);
                // The page's stamps are of now, in US English.
                const firstFrame = decodePng(readFileSync(desktopFrame(new Date().toLocaleTimeString('en-US'))));
                const off = unexplained(seen, c.move ? afterMove : firstFrame);
                console.log(`${c.name}: ${off} window pixels unexplained`);
                assert.ok(off <= 0.03 * WIDTH * HEIGHT, `${off} of ${WIDTH * HEIGHT} window pixels are not the window's`);
                assert.deepEqual(t.console.filter((l) => /^(error|pageerror)/.test(l)), []);
            } finally {
                await t.close();
            }
        });
    }
});
