// What the page's mirror tells a screen reader after each update, without
// a browser: a step's lines in the journal's order, then the state, in one
// text once the panel opens again; nothing for an update that writes no
// line and leaves the state.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { pageLibrary } from './support/script.mjs';

const { $tivlonMirrorSaid: said } = pageLibrary('mirror');

const window = ({ locked = false, state = 'Текущее состояние 1', checked = true } = {}) => [
    { id: 2, parent: 1, kind: 'button', name: 'Событие 1', disabled: locked },
    { id: 3, parent: 1, kind: 'checkbox', name: 'события', disabled: locked, checked },
    { id: 4, parent: 0, kind: 'log', name: 'Журнал работы' },
    { id: 5, parent: 0, kind: 'status', name: 'Главное окно', text: state },
];
const fresh = () => ({ lines: [], state: null, changed: false });

const cases = [
    {
        name: 'the start: its lines, then the state',
        updates: [{ parts: window(), lines: { 4: { from: 0, add: ['a', 'b'] } } }],
        said: ['a\nb\nТекущее состояние 1'],
    },
    {
        name: 'a step with a move: nothing while the panel is locked, then its lines and the new state',
        updates: [
            { parts: window(), lines: { 4: { from: 0, add: ['a'] } } },
            { parts: window({ locked: true, state: 'Текущее состояние 2' }), lines: { 4: { from: 1, add: ['c', 'd'] } } },
            { parts: window({ locked: true, state: 'Текущее состояние 2' }), lines: {} },
            { parts: window({ state: 'Текущее состояние 2' }), lines: {} },
        ],
        said: ['a\nТекущее состояние 1', '', '', 'c\nd\nТекущее состояние 2'],
    },
    {
        name: 'a tick: no line and the same state, nothing said',
        updates: [
            { parts: window(), lines: { 4: { from: 0, add: ['a'] } } },
            { parts: window({ checked: false }), lines: {} },
        ],
        said: ['a\nТекущее состояние 1', ''],
    },
    {
        name: 'a step without a move: its lines and the state at once',
        updates: [
            { parts: window(), lines: {} },
            { parts: window(), lines: { 4: { from: 0, add: ['e'] } } },
        ],
        said: ['Текущее состояние 1', 'e\nТекущее состояние 1'],
    },
    {
        name: 'lines of a part that is no log are not said',
        updates: [{ parts: window(), lines: { 9: { from: 0, add: ['x'] } } }],
        said: ['Текущее состояние 1'],
    },
];

for (const c of cases) {
    test(c.name, () => {
        const step = fresh();
        assert.deepEqual(c.updates.map((u) => said(step, u)), c.said);
    });
}
