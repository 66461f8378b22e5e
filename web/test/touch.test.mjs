// The page on a phone with a screen reader, in Chromium as Android's
// browser: a tap on the canvas raises no on-screen keyboard, the window is
// met as an application and not as a text to edit, Qt's own hidden text
// box is named and off the Tab order, and the keyboard still reaches the
// window: its journal is copied with Ctrl+A and Ctrl+C after a tap.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { Tivlon } from './support/app.mjs';
import { start } from './support/session.mjs';

const ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) '
    + 'Chrome/126.0 Mobile Safari/537.36';

let session;
before(async () => { session = await start(); });
after(() => session?.close());

test('a phone: the canvas an application that raises no keyboard, Qt\'s text box named, the keyboard still reaching the window', async () => {
    // Qt's platform tells Android by the browser's user agent.
    const browser = {
        defaultBrowserContext: () => session.browser.defaultBrowserContext(),
        newPage: async () => {
            const page = await session.browser.newPage();
            await page.setUserAgent(ANDROID);
            return page;
        },
    };
    const t = await Tivlon.open(browser, session.url, { width: 900, height: 640, isMobile: true, hasTouch: true });
    assert.equal(t.state, 'running', t.console.join('\n'));
    await t.page.waitForFunction(() => document.querySelectorAll('#mirror button').length === 9, { timeout: 10000 });
    const cdp = await t.page.createCDPSession();
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    await cdp.detach();
    const said = (n) => ({ role: n.role?.value, name: n.name?.value ?? '',
        editable: n.properties?.find((p) => p.name === 'editable')?.value.value ?? '' });
    const canvas = nodes.filter((n) => !n.ignored).map(said).filter((n) => n.name === 'Тивлон' && n.role !== 'RootWebArea'
        && n.role !== 'heading' && n.role !== 'StaticText' && n.role !== 'InlineTextBox');
    assert.deepEqual(canvas, [{ role: 'application', name: 'Тивлон', editable: '' }], 'the canvas as a screen reader meets it');
    assert.equal(await t.page.$eval('#canvas', (c) => c.inputMode), 'none', 'the canvas raises the on-screen keyboard');
    const boxes = nodes.filter((n) => !n.ignored && n.role?.value === 'textbox').map(said);
    assert.ok(boxes.length > 0, 'Qt made no text box on Android, which this case is about');
    assert.deepEqual(boxes.filter((b) => !b.name), [], 'an unnamed text box');
    assert.deepEqual(await t.page.$$eval('input', (all) => all.map((i) => i.tabIndex)), boxes.map(() => -1),
        'Qt\'s text box in the Tab order');
    await t.page.touchscreen.tap(t.box.x + 300, t.box.y + 400);
    const journal = await t.journal();
    assert.equal(journal.length, 10, journal.join('\n'));
    await t.close();
});
