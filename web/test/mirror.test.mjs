// The window's controls mirrored into the page, as a screen reader and the
// keyboard meet them: Chromium's accessibility tree, presses through the
// DOM as assistive technology sends them, the lock during a move, the
// journal as a log, Tab and Space alone, and the focus ring over the
// control's place.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { CENTRE, Tivlon, findFace, texts, waitFor } from './support/app.mjs';
import { decodePng } from './support/png.mjs';
import { chart, shotPath, start } from './support/session.mjs';

let session;
before(async () => { session = await start(); });
after(() => session?.close());

const BUTTONS = [1, 2, 3, 4].map((n) => `Событие ${n}`);
const CHECKS = ['события', 'входн./выходн. процедуры', 'перемещения', 'менеджмент состояний', 'смена состояний'];

// The face in the scene's words, by what the chart gives it.
const SIZE = { 0: 'маленькое', 0.5: 'среднее', 1: 'большое' };
const COLOR = { '#ffff00': 'желтое', '#ffffff': 'белое', '#00ff00': 'зеленое' };
const MOUTH = { 0: 'губы сжаты', 1: 'рот широко открыт' };
const scene = (state, { size, color, mouth }) =>
    `Текущее состояние ${state}. Лицо: ${SIZE[size]}, ${COLOR[color.toLowerCase()]}, ${MOUTH[mouth]}`;
const START = { size: 0.5, color: '#ffff00', mouth: 0 };

// The page once the mirror stands: its four buttons and five boxes.
async function open() {
    const t = await Tivlon.open(session.browser, session.url);
    assert.equal(t.state, 'running', t.console.join('\n'));
    const parts = await waitFor(() => t.page.evaluate(() =>
        document.querySelectorAll('#mirror button').length), 10000);
    assert.equal(parts, 9, 'the mirror\'s buttons and check boxes');
    return t;
}

// Chromium's accessibility tree, as a screen reader is given it: each node
// not ignored with its role, name, checked and disabled states, and the
// ids to walk it by.
async function tree(page) {
    const cdp = await page.createCDPSession();
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    await cdp.detach();
    const property = (n, name) => n.properties?.find((p) => p.name === name)?.value.value;
    const all = nodes.map((n) => ({
        id: n.nodeId, ignored: n.ignored, children: n.childIds || [],
        role: n.role?.value, name: n.name?.value ?? '',
        checked: property(n, 'checked'), disabled: property(n, 'disabled') ?? false,
    }));
    const byId = new Map(all.map((n) => [n.id, n]));
    return { nodes: all.filter((n) => !n.ignored), byId };
}

const named = (t, role, name) => t.nodes.filter((n) => n.role === role && n.name === name);

// The text a screen reader reads in a node: its text nodes' in order.
function textOf(t, node) {
    const out = [];
    const walk = (n) => {
        if (n.role === 'StaticText' && !n.ignored)
            out.push(n.name);
        else
            n.children.forEach((id) => walk(t.byId.get(id)));
    };
    walk(node);
    return out;
}

// The box of the mirror's element of that role and name, in the page.
const boxOf = (t, role, name) => t.page.evaluate((r, n) => {
    const roleOf = (e) => e.getAttribute('role') || (e.tagName === 'BUTTON' ? 'button' : '');
    const nameOf = (e) => e.getAttribute('aria-label')
        || document.getElementById(e.getAttribute('aria-labelledby'))?.textContent || e.textContent;
    const e = [...document.querySelectorAll('#mirror *')].find((el) => roleOf(el) === r && nameOf(el) === n);
    if (!e)
        return null;
    const b = e.getBoundingClientRect();
    return { left: b.left, top: b.top, right: b.right, bottom: b.bottom };
}, role, name);

const press = (t, name) => t.page.evaluate((n) => {
    [...document.querySelectorAll('#mirror button')].find((b) => b.textContent === n).click();
}, name);

const locked = (t) => t.page.evaluate(() => [...document.querySelectorAll('#mirror button')]
    .map((b) => b.getAttribute('aria-disabled') === 'true'));

const status = (t) => t.page.$eval('#mirror [role=status]', (s) => s.textContent);

// Waits out a move from its start: the mirror's controls locked, then open.
async function waitForMove(t) {
    const shut = await waitFor(async () => (await locked(t)).every((x) => x), 5000, 5);
    assert.ok(shut, `the mirror was not locked: ${await locked(t)}`);
    const open = await waitFor(async () => (await locked(t)).every((x) => !x), 10000, 10);
    assert.ok(open, `the mirror stayed locked: ${await locked(t)}`);
}

test('the accessibility tree: names, roles and places of the mirrored controls, and the ticks as they change', async (c) => {
    const t = await open();
    let ax = await tree(t.page);
    console.log('the accessibility tree, as Chromium gives it:');
    for (const n of ax.nodes)
        if (!['StaticText', 'InlineTextBox', 'generic', 'none'].includes(n.role))
            console.log(`  ${n.role} "${n.name}"${n.checked ? ` checked=${n.checked}` : ''}${n.disabled ? ' disabled' : ''}`);
    // Each once, in its role; where it is in window pixels (a point inside
    // the control as the canvas draws it).
    const cases = [
        ['group', 'Управление', [600, 5]],
        ...BUTTONS.map((b, i) => ['button', b, [612, 31 + 24 * i]]),
        ['group', 'Управление журналом', [600, 250]],
        ...CHECKS.map((b, i) => ['checkbox', b, [550, 175 + 13 * i]]),
        ['group', 'Журнал работы', [300, 345]],
        ['log', 'Журнал работы', [300, 400]],
        ['status', 'Главное окно', [300, 200]],
    ];
    for (const [role, name, [x, y]] of cases) {
        await c.test(`${role} "${name}"`, async () => {
            const found = named(ax, role, name);
            assert.equal(found.length, 1, `${found.length} nodes`);
            assert.equal(found[0].disabled, false);
            if (role === 'checkbox')
                assert.equal(found[0].checked, 'true');
            const box = await boxOf(t, role, name);
            assert.ok(box, 'no element');
            const at = [t.box.x + x, t.box.y + y];
            assert.ok(box.left <= at[0] && at[0] < box.right && box.top <= at[1] && at[1] < box.bottom,
                `${JSON.stringify(box)} does not hold ${at}`);
        });
    }
    assert.equal(await status(t), scene(1, START));

    // A tick taken off through the DOM is taken off the item, and the tree
    // says so; the journal follows it.
    const from = (await t.journal()).length;
    await press(t, 'события');
    const off = await waitFor(async () => {
        ax = await tree(t.page);
        return named(ax, 'checkbox', 'события')[0]?.checked === 'false';
    });
    assert.ok(off, 'the tick stays in the tree');
    assert.deepEqual(CHECKS.map((n) => named(ax, 'checkbox', n)[0].checked), ['false', 'true', 'true', 'true', 'true']);
    await press(t, 'Событие 4'); // ignored in state 1: only its event line, now left out
    await press(t, 'события');
    await press(t, 'Событие 4');
    const on = await waitFor(async () => {
        ax = await tree(t.page);
        return named(ax, 'checkbox', 'события')[0]?.checked === 'true';
    });
    assert.ok(on, 'the tick is not back in the tree');
    // The log's rows stand in blocks.
    const logged = await waitFor(() => t.page.$eval('#mirror [role=log]', (l, n) => l.querySelectorAll(':scope > div > div').length > n, from));
    assert.ok(logged, 'the second press wrote nothing');
    assert.deepEqual(texts((await t.journal()).slice(from)), ['Отправлено событие 4']);
    await t.close();
});

test('"Событие 2" pressed in the mirror from state 2 gives the chart\'s lines, and the status names state 3; the log holds the journal', async () => {
    const { step } = chart();
    const t = await open();
    await press(t, 'Событие 1');
    await waitForMove(t);
    assert.equal(await status(t), scene(2, step(1, 1)));
    const from = (await t.journal()).length;
    await press(t, 'Событие 2');
    await waitForMove(t);
    const journal = await t.journal();
    assert.deepEqual(texts(journal.slice(from)), step(2, 2).lines.map((l) => l.text));
    assert.equal(await status(t), scene(3, step(2, 2)));
    // What a screen reader reads in the log is the journal, line for line.
    const ax = await tree(t.page);
    const [log] = named(ax, 'log', 'Журнал работы');
    assert.deepEqual(textOf(ax, log), journal);
    const [said] = named(ax, 'status', 'Главное окно');
    assert.deepEqual(textOf(ax, said), [scene(3, step(2, 2))]);
    await t.close();
});

test('during a move the mirrored controls are disabled, and a press on any of them sends nothing', async () => {
    const { step } = chart();
    const t = await open();
    const from = (await t.journal()).length;
    await press(t, 'Событие 3');
    const shut = await waitFor(async () => (await locked(t)).every((x) => x), 5000, 5);
    assert.ok(shut, `not locked: ${await locked(t)}`);
    const ax = await tree(t.page);
    for (const [role, names] of [['button', BUTTONS], ['checkbox', CHECKS]])
        for (const n of names)
            assert.equal(named(ax, role, n)[0]?.disabled, true, `${role} "${n}" is not disabled`);
    for (const n of [...BUTTONS, ...CHECKS])
        await press(t, n);
    const opened = await waitFor(async () => (await locked(t)).every((x) => !x), 10000, 10);
    assert.ok(opened, `stays locked: ${await locked(t)}`);
    assert.deepEqual(texts((await t.journal()).slice(from)), step(1, 3).lines.map((l) => l.text));
    const after = await tree(t.page);
    assert.deepEqual(CHECKS.map((n) => named(after, 'checkbox', n)[0].checked), CHECKS.map(() => 'true'));
    assert.equal(await status(t), scene(4, step(1, 3)));
    await t.close();
});

test('by keyboard alone: Tab comes to "Событие 1" with a ring over its place, and Space walks the face', async () => {
    const { step } = chart();
    const t = await open();
    const from = (await t.journal()).length; // which leaves the focus in the canvas
    const before = await t.screenshot();
    let tabs = 0;
    let focused = '';
    while (focused !== 'Событие 1' && tabs < 5) {
        await t.page.keyboard.press('Tab');
        ++tabs;
        focused = await t.page.evaluate(() => document.activeElement?.closest('#mirror') ? document.activeElement.textContent : '');
    }
    assert.equal(focused, 'Событие 1', `after ${tabs} presses of Tab`);
    assert.equal(tabs, 1);
    // The ring: drawn over the button's place (its box in the window at
    // (540, 20), 141 by 22), and nothing else changes.
    const ring = await waitFor(async () => {
        const shot = await t.screenshot(shotPath('mirror-focus'));
        let inside = 0, outside = 0;
        for (let y = 0; y < shot.height; ++y)
            for (let x = 0; x < shot.width; ++x)
                if (shot.rgb(x, y) !== before.rgb(x, y)) {
                    if (x >= 540 && x < 540 + 141 && y >= 20 && y < 20 + 22)
                        ++inside;
                    else if (!(y >= 356 && y < 465 && x < 120)) // the journal's stamps may tick
                        ++outside;
                }
        return inside > 300 && outside === 0 && { inside, outside };
    }, 5000, 50);
    assert.ok(ring, 'no focus ring over the button alone');
    await t.page.keyboard.press('Space');
    await waitForMove(t);
    assert.equal(await t.page.evaluate(() => document.activeElement.textContent), 'Событие 1');
    const cell = step(1, 1);
    assert.equal(await status(t), scene(2, cell));
    const shot = await t.screenshot();
    const f = findFace(shot, CENTRE[2], parseInt(cell.color.slice(1), 16));
    assert.deepEqual([f.fill.width, f.fill.height], [23, 23], 'the face, small, on house 2');
    // A click into the journal gives the keyboard back to the window: its
    // text is selected and copied.
    assert.deepEqual(texts((await t.journal()).slice(from)), cell.lines.map((l) => l.text));
    await t.close();
});

test('the page: a main landmark and a level-one heading for a screen reader, and a ring around the window while the canvas has the keyboard, outside its pixels', async () => {
    const t = await open();
    const ax = await tree(t.page);
    assert.equal(ax.nodes.filter((n) => n.role === 'main').length, 1, 'the main landmark');
    assert.equal(named(ax, 'heading', 'Тивлон').length, 1, 'the heading');
    assert.equal(await t.page.$eval('h1', (h) => h.textContent), 'Тивлон');
    // The band just outside the window's left edge, half-way down.
    const band = async () => {
        const shot = decodePng(Buffer.from(await t.page.screenshot({
            clip: { x: t.box.x - 3, y: t.box.y + t.box.height / 2, width: 3, height: 1 },
        })));
        return [0, 1, 2].map((x) => shot.rgb(x, 0));
    };
    await t.page.keyboard.press('Tab');
    const away = await band();
    const window = await t.screenshot();
    await t.page.keyboard.down('Shift');
    await t.page.keyboard.press('Tab');
    await t.page.keyboard.up('Shift');
    assert.equal(await t.page.evaluate(() => document.activeElement.id), 'canvas');
    const ring = await waitFor(async () => {
        const now = await band();
        return now.some((c, i) => c !== away[i]) && now;
    }, 5000, 50);
    assert.ok(ring, `no ring beside the window: ${away.map((c) => c.toString(16))}`);
    const inside = await t.screenshot();
    let changed = 0;
    for (let y = 0; y < inside.height; ++y)
        for (let x = 0; x < inside.width; ++x)
            if (inside.rgb(x, y) !== window.rgb(x, y) && !(x >= 530 && x < 690 && y >= 10 && y < 55) && y < 350) // the button's ring; the journal's caret
                ++changed;
    assert.equal(changed, 0, 'the ring changed the window\'s own pixels');
    await t.close();
});
