// The page against WCAG 2.1 A and AA as axe-core (pinned in
// package-lock.json) checks it, and its main landmark and level-one
// heading, in Chromium and Firefox: after the first frame, with the mirror
// standing, and after a press.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { after, before, test } from 'node:test';

import { Tivlon, waitFor } from './support/app.mjs';
import { engines } from './support/engines.mjs';
import { start } from './support/session.mjs';

const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
// And of its best practices, the two a screen reader's user finds the page by.
const RULES = ['landmark-one-main', 'page-has-heading-one'];

// What axe finds against those rules, one line a violation and its nodes.
async function violations(page) {
    if (!(await page.evaluate(() => typeof window.axe === 'object')))
        await page.addScriptTag({ content: AXE });
    return page.evaluate(async (tags, rules) => {
        const found = [];
        for (const runOnly of [{ type: 'tag', values: tags }, { type: 'rule', values: rules }]) {
            const result = await window.axe.run(document, { runOnly });
            found.push(...result.violations.map((v) =>
                `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
        }
        return found;
    }, TAGS, RULES);
}

for (const engine of engines(['chromium', 'firefox'])) {
    let session;
    before(async () => { session = await start(undefined, engine); });
    after(() => session?.close());

    test(`${engine}: no WCAG 2.1 A or AA violation after the first frame and after a press`, async () => {
        const t = await Tivlon.open(session.browser, session.url);
        assert.equal(t.state, 'running', t.console.join('\n'));
        assert.ok(await waitFor(() => t.page.evaluate(() => document.querySelectorAll('#mirror button').length === 9), 10000),
            'the mirror never stood');
        assert.deepEqual(await violations(t.page), [], 'after the first frame');
        await t.page.evaluate(() => [...document.querySelectorAll('#mirror button')]
            .find((b) => b.textContent === 'Событие 1').click());
        await t.waitForMove();
        assert.deepEqual(await violations(t.page), [], 'after "Событие 1"');
        await t.close();
    });
}
