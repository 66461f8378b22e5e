// The chart by real clicks, as a person walks it: every pair of state and
// event met, the journal against the desktop tests' table, the face on its
// house with the size, colour and mouth the steps gave it. The site's walk
// and the single file's share it.

import assert from 'node:assert/strict';

import { CENTRE, delay, findFace, rows, texts, waitFor } from './app.mjs';
import { chart, shotPath } from './session.mjs';

// From state 1 this walk meets every pair of state and event once at least.
const WALK = [2, 4, 1, 4, 1, 3, 4, 1, 1, 3, 4, 1, 2, 3, 4, 3, 2, 2, 4, 3, 3, 4, 3, 1, 2];

// What an output action's line sets, by the action's number in it: z11 to
// z13 the size, z21 to z23 the colour, z31 and z32 the mouth.
function actions(step) {
    const set = {};
    for (const { text } of step.lines) {
        const z = /\bz([123])[123]\b/.exec(text);
        if (z)
            set[{ 1: 'size', 2: 'color', 3: 'mouth' }[z[1]]] = true;
    }
    return set;
}

// The walk on an open page t; its screenshots named after name.
export async function walkEveryCell(t, name) {
    const { step: cell } = chart();
    await t.screenshot(shotPath(`${name}-start`));
    const expected = texts(await t.journal());
    let state = 1;
    let face = { size: 0.5, color: '#ffff00', mouth: 0 };
    const seen = new Set();
    let middleShot = false;
    let written = (await rows(t)).length;
    for (let i = 0; i < WALK.length; ++i) {
        const e = WALK[i];
        const step = cell(state, e);
        seen.add(`${state},${e}`);
        await t.press(e);
        expected.push(...step.lines.map((l) => l.text));
        // Each press is seen to reach the program before the next: the
        // step's lines are in the journal's mirror.
        written += step.lines.length;
        if (!await waitFor(async () => (await rows(t)).length >= written, 10000, 10))
            throw new Error(`press ${i + 1} (event ${e}) wrote no step in 10 s; ${await t.lastLines()}`);
        for (const what of Object.keys(actions(step)))
            face[what] = step[what];
        if (step.after !== state) {
            if (!middleShot && i >= 12) {
                middleShot = true;
                await delay(450);
                await t.screenshot(shotPath(`${name}-middle`));
            }
            await t.waitForMove();
        }
        state = step.after;
        if (i % 6 === 5 || i === WALK.length - 1) {
            const shot = await t.screenshot();
            const f = findFace(shot, CENTRE[state], parseInt(face.color.slice(1), 16));
            const w = face.size === 0 ? 25 : face.size === 0.5 ? 37 : 50;
            const where = `after press ${i + 1} (event ${e}), on house ${state}`;
            assert.ok(f.fill.width > 0, `no face ${where}`);
            assert.deepEqual([f.fill.width, f.fill.height], [w - 2, w - 2], `face's size ${where}`);
            const centre = [(f.fill.left + f.fill.right) / 2, (f.fill.top + f.fill.bottom) / 2];
            assert.ok(Math.abs(centre[0] - CENTRE[state][0]) <= 1 && Math.abs(centre[1] - CENTRE[state][1]) <= 1,
                `face's centre ${centre} ${where}`);
            assert.equal(f.mouth.height, (face.mouth === 0 ? 4 : 12) - 2, `mouth ${where}`);
        }
    }
    assert.equal(seen.size, 20);
    await t.screenshot(shotPath(`${name}-end`));
    assert.deepEqual(texts(await t.journal()), expected);
    // Nothing written to the console on the way, the copies included.
    assert.deepEqual(t.console, []);
}
