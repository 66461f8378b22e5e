// The window in any viewport from 320 × 480 up, portrait and landscape,
// on its own or in a frame of another page: whole and on the page, at its
// own size where it fits and scaled down to fit where it does not, drawn
// at the density it is shown at, the licence line beside it, never over
// it, and a click or a tap landing where the button is drawn. Every case
// in Chromium; the phone and the course page's frame in Firefox and WebKit
// too, where they can be had.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { waitFor } from './support/app.mjs';
import { engines } from './support/engines.mjs';
import { decodePng } from './support/png.mjs';
import { shotPath, start } from './support/session.mjs';

const WIDTH = 692;
const HEIGHT = 473;

// What Firefox and WebKit cannot be given here: Firefox ESR takes no touch
// over WebDriver BiDi (its input.performActions fails on a touch pointer);
// WebDriver has no touch for WebKitGTK, nor a device pixel ratio, and
// MiniBrowser's window is no narrower than 447 pixels; the WebDriver client
// here opens the site's own pages, not one of the test's that frames it.
const CANNOT_TOUCH = {
    firefox: 'Firefox ESR takes no touch over WebDriver BiDi: input.performActions fails on a touch pointer',
    webkit: 'WebDriver has no touch input for WebKitGTK',
};
const cases = [
    { name: 'a phone, portrait', width: 390, height: 844, ratio: 3, touch: true, cannot: CANNOT_TOUCH },
    { name: 'a phone, portrait, clicked', width: 390, height: 844, ratio: 3, engines: ['firefox'],
        cannot: { webkit: 'MiniBrowser\'s window is no narrower than 447 pixels, and WebDriver sets no ratio for WebKitGTK' } },
    { name: 'a phone, landscape', width: 844, height: 390, ratio: 3, touch: true, cannot: CANNOT_TOUCH },
    { name: 'a phone, landscape, clicked', width: 844, height: 390, ratio: 1, engines: ['firefox', 'webkit'] },
    { name: 'the smallest, 320 × 480', width: 320, height: 480, ratio: 2 },
    { name: 'the smallest, tapped', width: 320, height: 480, ratio: 2, touch: true },
    { name: 'a screen that takes it', width: 1280, height: 800, ratio: 1 },
    { name: 'a 640 × 480 frame', width: 640, height: 480, ratio: 1, framed: true, engines: ['chromium', 'firefox'],
        cannot: { webkit: 'the WebDriver client here opens the site\'s own pages, not one of the test\'s that frames it' } },
    { name: 'a 720 × 500 frame', width: 720, height: 500, ratio: 1, framed: true },
    { name: 'a 1000 × 700 frame at 200 %', width: 1000, height: 700, ratio: 2, framed: true },
];

// Where the page puts the canvas and the licence line, in the viewport's
// coordinates (the frame's own for a framed page), with the frame's place.
async function layout(target) {
    return target.evaluate(() => {
        const box = (e) => { const r = Element.prototype.getBoundingClientRect.call(e); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
        const canvas = document.getElementById('canvas');
        const room = document.documentElement;
        return {
            canvas: box(canvas),
            licenses: box(document.getElementById('licenses')),
            room: { width: room.clientWidth, height: room.clientHeight },
            scroll: { width: room.scrollWidth, height: room.scrollHeight },
            drawn: canvas.width,
        };
    });
}

const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

for (const engine of engines()) describe(engine, () => {
    let session;
    before(async () => { session = await start(undefined, engine); });
    after(() => session?.close());

    for (const c of cases) {
        const runs = c.engines ? c.engines.includes(engine) : engine === 'chromium';
        const skip = c.cannot?.[engine];
        if (!runs && !skip)
            continue;
        test(`the window whole and usable: ${c.name}`, { skip }, async () => {
            const page = await session.browser.newPage();
            try {
                const errors = [];
                page.on('pageerror', (e) => errors.push(e.message));
                let target = page;
                let offset = { x: 0, y: 0 };
                if (c.framed) {
                    await page.setViewport({ width: c.width + 200, height: c.height + 200, deviceScaleFactor: c.ratio });
                    await page.setContent(`<body style="margin:0"><p style="margin:0;height:100px">Курс</p>
                        <iframe src="${session.url}" style="border:0;margin-left:100px;width:${c.width}px;height:${c.height}px"></iframe>`);
                    const element = await page.$('iframe');
                    target = await element.contentFrame();
                    const at = await element.boundingBox();
                    offset = { x: at.x, y: at.y };
                } else {
                    await page.setViewport({ width: c.width, height: c.height, deviceScaleFactor: c.ratio,
                        hasTouch: !!c.touch });
                    await page.goto(session.url);
                }
                await target.waitForFunction(() => ['running', 'failed'].includes(document.getElementById('screen').dataset.state),
                    { timeout: 60000, polling: 20 });
                assert.equal(await target.$eval('#screen', (s) => s.dataset.state), 'running');
                const seen = await layout(target);
                const scale = Math.min(1, c.width / WIDTH, (c.height - seen.licenses.height - 10) / HEIGHT);
                const { canvas } = seen;
                assert.ok(Math.abs(canvas.width - WIDTH * scale) < 0.5 && Math.abs(canvas.height - HEIGHT * scale) < 0.5,
                    `the window is shown ${canvas.width} × ${canvas.height}, not scaled by ${scale}`);
                assert.ok(canvas.x >= 0 && canvas.y >= 0 && canvas.x + canvas.width <= c.width + 0.5
                    && canvas.y + canvas.height <= c.height + 0.5, `the window at ${JSON.stringify(canvas)} leaves the page`);
                assert.deepEqual(seen.scroll, seen.room, 'the page scrolls');
                assert.ok(!overlap(canvas, seen.licenses), `the licence line at ${JSON.stringify(seen.licenses)} covers the window`);
                // Drawn at the device pixels it is shown on, never fewer than its own.
                const sharp = WIDTH * Math.max(1, c.ratio * scale);
                assert.ok(Math.abs(seen.drawn - sharp) < 1.5, `the canvas has ${seen.drawn} pixels across for ${sharp}`);
                // A click or a tap on "Событие 1" sends the face to house 2.
                const at = ([x, y]) => [offset.x + canvas.x + x * scale, offset.y + canvas.y + y * scale];
                const yellowAt = async (point) => {
                    const [x, y] = at(point);
                    const shot = decodePng(Buffer.from(await page.screenshot({ clip: { x: x - 0.5, y: y - 0.5, width: 1, height: 1 } })));
                    return shot.rgb(0, 0) === 0xffff00;
                };
                assert.ok(await yellowAt([70, 122]), 'no face on house 1 at the start');
                const [bx, by] = at([612, 31]);
                if (c.touch)
                    await page.touchscreen.tap(bx, by);
                else
                    await page.mouse.click(bx, by);
                const moved = await waitFor(() => yellowAt([188, 80]), 10000, 50);
                await page.screenshot({ path: shotPath(`viewport-${engine}-${c.name.replace(/[^0-9a-z]+/gi, '-')}`) });
                assert.ok(moved, `the ${c.touch ? 'tap' : 'click'} on the button did not send the face to house 2`);
                assert.deepEqual(errors, []);
            } finally {
                await page.close();
            }
        });
    }
});
