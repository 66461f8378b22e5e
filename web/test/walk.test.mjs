// The chart by real clicks: a walk that meets every pair of state and
// event, the journal against the desktop tests' table, the face on its
// house with the size, colour and mouth the steps gave it; in each of the
// three engines.

import { after, before, describe, test } from 'node:test';

import { Tivlon } from './support/app.mjs';
import { engines } from './support/engines.mjs';
import { start } from './support/session.mjs';
import { walkEveryCell } from './support/walk.mjs';

for (const engine of engines()) describe(engine, () => {
    let session;
    before(async () => { session = await start(undefined, engine); });
    after(() => session?.close());

    test('a walk over every pair of state and event', async () => {
        const t = await Tivlon.open(session.browser, session.url);
        await walkEveryCell(t, `walk-${engine}`);
        await t.close();
    });
});
