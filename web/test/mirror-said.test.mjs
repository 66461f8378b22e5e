// What the page's live region says of the program's texts, without a
// browser: each step's text as it comes, once the browser has shown the
// region empty; the texts told before that wait, and come in their order.
// The text itself, a step's lines and then the state, is the program's
// (tst_mainform's screen reader cases).

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { pageLibrary } from './support/script.mjs';

const { $tivlonMirrorSay: say } = pageLibrary('mirror');

const SHOWN = null; // the browser has shown the region empty

const cases = [
    {
        name: 'once the region is shown, each text at once',
        told: [SHOWN, 'a\nТекущее состояние 1', 'b\nc\nТекущее состояние 2'],
        said: ['', 'a\nТекущее состояние 1', 'b\nc\nТекущее состояние 2'],
    },
    {
        name: 'the start-up lines told before the region is shown: said once it is',
        told: ['a\nb\nТекущее состояние 1', SHOWN],
        said: ['', 'a\nb\nТекущее состояние 1'],
    },
    {
        name: 'two texts before the region is shown: both, in their order, as one',
        told: ['a\nТекущее состояние 1', 'b\nТекущее состояние 2', SHOWN, 'c\nТекущее состояние 3'],
        said: ['', '', 'a\nТекущее состояние 1\nb\nТекущее состояние 2', 'c\nТекущее состояние 3'],
    },
    {
        name: 'nothing told: nothing said when the region is shown',
        told: [SHOWN],
        said: [''],
    },
];

for (const c of cases) {
    test(c.name, () => {
        const voice = { shown: false, waiting: [] };
        const said = c.told.map((text) => {
            if (text !== SHOWN)
                return say(voice, text);
            voice.shown = true;
            return say(voice, '');
        });
        assert.deepEqual(said, c.said);
    });
}
