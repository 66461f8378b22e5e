// What the page's mirror changes for an update, without a browser: which
// parts it makes afresh, which go, and for a log which rows go and which
// lines follow.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { pageLibrary } from './support/script.mjs';

const { $tivlonMirrorChanges: changes } = pageLibrary('mirror');

const part = (id, kind, parent = 0) => ({ id, parent, kind, name: `${kind} ${id}`, rect: [0, 0, 10, 10] });
const had = (...parts) => new Map(parts.map(([id, kind, rows = 0]) => [id, { kind, rows }]));

const WINDOW = [part(1, 'group'), part(2, 'button', 1), part(3, 'checkbox', 1), part(4, 'log'), part(5, 'status')];

const cases = [
    {
        name: 'the first update: every part made, the journal\'s lines all added',
        had: had(),
        update: { parts: WINDOW, lines: { 4: { from: 0, add: ['a', 'b'] } } },
        made: [1, 2, 3, 4, 5], gone: [], lines: [{ id: 4, drop: 0, add: ['a', 'b'] }],
    },
    {
        name: 'a press: nothing made or gone, its line follows those in the page',
        had: had([1, 'group'], [2, 'button'], [3, 'checkbox'], [4, 'log', 2], [5, 'status']),
        update: { parts: WINDOW, lines: { 4: { from: 2, add: ['c'] } } },
        made: [], gone: [], lines: [{ id: 4, drop: 0, add: ['c'] }],
    },
    {
        name: 'the last line changed: it goes and comes again',
        had: had([4, 'log', 3]),
        update: { parts: [part(4, 'log')], lines: { 4: { from: 2, add: ['c2', 'd'] } } },
        made: [], gone: [], lines: [{ id: 4, drop: 1, add: ['c2', 'd'] }],
    },
    {
        name: 'the journal read afresh: every row goes',
        had: had([4, 'log', 3]),
        update: { parts: [part(4, 'log')], lines: { 4: { from: 0, add: ['x'] } } },
        made: [], gone: [], lines: [{ id: 4, drop: 3, add: ['x'] }],
    },
    {
        name: 'only the controls changed: no lines',
        had: had([2, 'button'], [4, 'log', 3]),
        update: { parts: [part(2, 'button'), part(4, 'log')], lines: {} },
        made: [], gone: [], lines: [],
    },
    {
        name: 'a part of another kind under the same id is made afresh, its rows gone with it',
        had: had([4, 'group'], [6, 'log', 5]),
        update: { parts: [part(4, 'log'), part(6, 'status')], lines: { 4: { from: 0, add: ['a'] } } },
        made: [4, 6], gone: [], lines: [{ id: 4, drop: 0, add: ['a'] }],
    },
    {
        name: 'a part no longer in the window goes, and lines for it are left out',
        had: had([2, 'button'], [3, 'checkbox'], [4, 'log', 1]),
        update: { parts: [part(2, 'button')], lines: { 4: { from: 1, add: ['b'] } } },
        made: [], gone: [3, 4], lines: [],
    },
];

for (const c of cases) {
    test(`the mirror's changes: ${c.name}`, () => {
        const result = changes(c.had, c.update);
        assert.deepEqual(result.parts.map((p) => p.p), c.update.parts, 'the parts in the tree\'s order');
        assert.deepEqual(result.parts.filter((p) => p.make).map((p) => p.p.id), c.made);
        assert.deepEqual(result.gone, c.gone);
        assert.deepEqual(result.lines, c.lines);
    });
}
