// What a screen reader hears from the page, as Orca hears it: the events
// Chromium and Firefox raise on a desktop's accessibility bus (AT-SPI),
// recorded on a bus of the test's own. Orca speaks a live region's text as
// it is inserted, in the order it comes: each step must come whole, its
// journal lines in the journal's order, then the state. The mirror's nodes
// are visible and showing, as the window's controls are to Orca on a
// desktop, though nothing of them is drawn.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { browserOn, desktopBus, rows, state, unlocked } from './support/atspi.mjs';
import { engines } from './support/engines.mjs';
import { Tivlon, waitFor } from './support/app.mjs';
import { SITE } from './support/session.mjs';
import { serve } from './support/server.mjs';

let bus;
let server;
before(async () => {
    if (engines(['chromium', 'firefox', 'webkit']).length === 0)
        return;
    bus = await desktopBus();
    server = await serve(SITE);
});
after(async () => {
    await server?.close();
    bus?.close();
});

const OBJECT = '\ufffc'; // a child's place in its parent's text

// What the live regions said from the event given on, in order: a line a
// line of text.
function heard(from) {
    const said = [];
    for (const e of bus.recorder.since(from)) {
        if (!e.type.startsWith('object:text-changed:insert') || !['polite', 'assertive'].includes(e.source?.live))
            continue;
        const text = (e.data || '').replaceAll(OBJECT, '');
        said.push(...text.split('\n').map((l) => l.trim()).filter(Boolean));
    }
    return said;
}

// Waits until the live regions have said what is wanted from the event
// given on, after what the loader's line said first, if given; fails with
// what they said.
async function hears(from, want, what, loading = /^$/) {
    const said = () => {
        const all = heard(from);
        const first = all.findIndex((l) => !loading.test(l));
        return first < 0 ? [] : all.slice(first);
    };
    await waitFor(() => JSON.stringify(said()) === JSON.stringify(want), 15000, 50);
    assert.deepEqual(said(), want, `what a screen reader hears ${what}; all the live regions said from then: ` +
        JSON.stringify(heard(from)));
}

// The ring's blue pixels over "Событие 1" (in the window at (540, 20), 141
// by 22).
async function ringed(t) {
    const shot = await t.screenshot();
    let n = 0;
    for (let y = 20; y < 42; ++y)
        for (let x = 540; x < 681; ++x) {
            const c = shot.rgb(x, y);
            n += (c >> 16) < 0x40 && ((c >> 8) & 0xff) > 0x40 && ((c >> 8) & 0xff) < 0x80 && (c & 0xff) > 0xb0;
        }
    return n;
}

for (const engine of engines(['chromium', 'firefox'])) {
    test(`${engine}: the start-up lines and the state, then each step's lines in the journal's order and the state, the button pressed ringed, the unticked kinds silent`, async () => {
        const browser = await browserOn(bus, engine);
        try {
            const start = bus.recorder.events.length;
            const t = await Tivlon.open(browser, server.url);
            assert.equal(t.state, 'running', t.console.join('\n'));
            await waitFor(async () => (await rows(t)).length >= 10, 10000);
            // The loader's line says what it waits for until the window is up.
            await hears(start, [...await rows(t), await state(t)], 'as the page opens',
                /^(Загрузка|Подготовка)/);

            // "Событие 1" pressed through the screen reader.
            let had = await rows(t);
            let from = bus.recorder.events.length;
            assert.equal(await bus.recorder.ask('press Событие 1'), true, 'no "Событие 1" to press over AT-SPI');
            assert.ok(await waitFor(async () => (await rows(t)).length > had.length && await unlocked(t), 10000),
                'the step never ended');
            const step1 = (await rows(t)).slice(had.length);
            assert.ok(step1.some((l) => l.includes('Отправлено событие 1')), step1.join('\n'));
            await hears(from, [...step1, await state(t)], 'after "Событие 1"');
            // The button pressed has the keyboard's focus, with the ring over
            // its place.
            assert.equal(await t.page.evaluate(() => document.activeElement?.textContent), 'Событие 1');
            assert.ok(await waitFor(async () => await ringed(t) > 200, 5000, 50), `no ring over the button pressed: ${await ringed(t)}`);

            // The events' lines unticked: the tick says nothing, and the
            // next step comes without them, as the journal has it.
            from = bus.recorder.events.length;
            assert.equal(await bus.recorder.ask('press события'), true);
            assert.ok(await waitFor(() => t.page.evaluate(() => [...document.querySelectorAll('#mirror [role=checkbox]')]
                .find((b) => b.textContent === 'события').getAttribute('aria-checked') === 'false'), 5000));
            had = await rows(t);
            assert.equal(await bus.recorder.ask('press Событие 2'), true);
            assert.ok(await waitFor(async () => (await rows(t)).length > had.length && await unlocked(t), 10000),
                'the second step never ended');
            const step2 = (await rows(t)).slice(had.length);
            assert.ok(!step2.some((l) => l.includes('Отправлено событие')), step2.join('\n'));
            await hears(from, [...step2, await state(t)], 'after the tick and "Событие 2"');
            await t.close();
        } finally {
            await browser.close();
        }
    });
}

for (const engine of engines(['chromium', 'firefox'])) {
    test(`${engine}: the mirror's nodes, the heading and the live region visible and showing, as the journal's last line`, async () => {
        const browser = await browserOn(bus, engine);
        try {
            const t = await Tivlon.open(browser, server.url);
            assert.equal(t.state, 'running', t.console.join('\n'));
            assert.ok(await waitFor(async () => (await rows(t)).length >= 10, 10000), 'the journal has no start-up lines');
            const last = (await rows(t)).at(-1);
            const wanted = [
                ...['Событие 1', 'Событие 2', 'Событие 3', 'Событие 4'].map((name) => ['push button', name]),
                ...['события', 'входн./выходн. процедуры', 'перемещения', 'менеджмент состояний', 'смена состояний']
                    .map((name) => ['check box', name]),
                ['', 'Управление'], ['', 'Управление журналом'], ['', 'Журнал работы'], ['', 'Главное окно'],
                ['heading', 'Тивлон'], ['', last], ['live', ''],
            ];
            const lacking = (nodes) => wanted.map(([role, name]) => {
                const found = nodes.filter((n) => (role === 'live' ? n.live === 'polite'
                    : (!role || n.role === role) && (n.name === name || (!n.name && n.text === name))));
                const without = found.filter((n) => !n.states.includes('showing') || !n.states.includes('visible'));
                return !found.length ? `no ${role || 'node'} "${name}"`
                    : without.map((n) => `${n.role} "${n.name || n.text}": ${n.states.join(' ')}`).join('\n');
            }).filter(Boolean);
            // The tree follows the page a moment behind it.
            let missing = [];
            await waitFor(async () => (missing = lacking(await bus.recorder.ask('nodes *'))).length === 0, 10000, 200);
            assert.deepEqual(missing, [], 'nodes not visible and showing');
            await t.close();
        } finally {
            await browser.close();
        }
    });
}

// WebKit's live regions are not what Orca is checked with here: its press
// over AT-SPI and the ring it leaves.
for (const engine of engines(['webkit'])) {
    test(`${engine}: "Событие 1" pressed over AT-SPI walks the face and has the keyboard's focus, with the ring over its place`, async () => {
        const browser = await browserOn(bus, engine);
        try {
            const t = await Tivlon.open(browser, server.url);
            assert.equal(t.state, 'running');
            assert.ok(await waitFor(async () => (await rows(t)).length >= 10, 10000), 'the journal has no start-up lines');
            const had = await rows(t);
            assert.ok(await waitFor(() => bus.recorder.ask('press Событие 1'), 10000, 200), 'no "Событие 1" to press over AT-SPI');
            assert.ok(await waitFor(async () => (await rows(t)).length > had.length && await unlocked(t), 10000),
                'the step never ended');
            assert.equal(await t.page.evaluate(() => document.activeElement?.textContent), 'Событие 1');
            assert.ok(await waitFor(async () => await ringed(t) > 200, 5000, 50), `no ring over the button pressed: ${await ringed(t)}`);
            await t.close();
        } finally {
            await browser.close();
        }
    });
}
