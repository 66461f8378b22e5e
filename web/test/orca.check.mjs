// What Debian's Orca speaks in the page, in Chromium and Firefox, on the
// check's own accessibility bus: its speech read from its debug log (the
// speech itself goes to speech-dispatcher's dummy module, or nowhere). After
// "Событие 1" it speaks the step's lines in the journal's order and the
// state, as one utterance; after a tick the box and no line; on Tab the next
// control.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { browserOn, desktopBus, rows, state, unlocked } from './support/atspi.mjs';
import { Tivlon, waitFor } from './support/app.mjs';
import { engines } from './support/engines.mjs';
import { SITE } from './support/session.mjs';
import { serve } from './support/server.mjs';

const ENGINES = engines(['chromium', 'firefox']);

let bus;
let server;
before(async () => {
    if (ENGINES.length === 0)
        return;
    bus = await desktopBus();
    server = await serve(SITE);
});
after(async () => {
    await server?.close();
    bus?.close();
});

// Orca with settings of its own, its debug log in its home. The log is
// written to a terminal, which Python writes a line at a time where it
// would hold a file's lines back: script(1) gives it one and copies it out.
async function startOrca() {
    // Orca will not start beside another of the same user, even one that
    // has ended and not yet been reaped.
    const others = () => {
        try {
            return execFileSync('pgrep', ['-u', String(process.getuid()), '-x', 'orca'], { encoding: 'utf8' }).trim();
        } catch {
            return '';
        }
    };
    assert.ok(await waitFor(() => !others(), 30000, 100), `another Orca of this user runs: ${others()}`);
    const home = await mkdtemp(path.join(os.tmpdir(), 'tivlon-orca-'));
    const log = path.join(home, 'debug.out');
    const env = { ...bus.env, HOME: home, XDG_CONFIG_HOME: path.join(home, 'config'), XDG_RUNTIME_DIR: home };
    const orca = spawn('script', ['--quiet', '--flush', '--command', 'exec orca --debug-file /dev/tty', log],
        { env, stdio: ['ignore', 'ignore', 'pipe'], detached: true });
    let errors = '';
    orca.stderr.on('data', (d) => { errors = (errors + d).slice(-2000); });
    return {
        // Each utterance, its lines trimmed.
        async said() {
            const text = await readFile(log, 'utf8').catch(() => '');
            // An utterance goes on in lines indented by the log's stamp's
            // width; a say-all's has nothing after its closing quote.
            return [...text.matchAll(/SPEECH OUTPUT: '([\s\S]*?)'(?=\{| voice=|\r?\n(?! {18})|$)/g)]
                .map((m) => m[1].split(/\r?\n/).map((l) => l.trim()).join('\n'));
        },
        errors: () => errors,
        async close() {
            // Orca alone, so that script(1), its parent, reaps it and ends:
            // another Orca of this user would not start beside it.
            try {
                for (const pid of execFileSync('pgrep', ['-g', String(orca.pid), '-x', 'orca'], { encoding: 'utf8' }).split('\n'))
                    if (pid.trim())
                        process.kill(Number(pid), 'SIGKILL');
            } catch {
                process.kill(-orca.pid, 'SIGKILL');
            }
            const gone = () => {
                try {
                    process.kill(-orca.pid, 0);
                    return false;
                } catch {
                    return true;
                }
            };
            assert.ok(await waitFor(gone, 10000, 50), 'Orca did not end');
            await rm(home, { recursive: true, force: true });
        },
    };
}

// Waits for what Orca says from its n-th utterance on to hold an utterance
// that satisfies the check; fails with what it said.
async function speaks(orca, n, check, what) {
    const found = await waitFor(async () => (await orca.said()).slice(n).find(check), 20000, 100);
    assert.ok(found, `Orca did not say ${what}; it said:\n${(await orca.said()).slice(n).join('\n--\n')}\n${orca.errors()}`);
    return found;
}

for (const engine of ENGINES) {
    test(`${engine} under Orca: "Событие 1" heard as its lines in order and the state, a tick as the box's state, Tab as the next control`, async (c) => {
        const orca = await startOrca();
        // Orca listens once it says so.
        await speaks(orca, 0, (u) => u === 'Screen reader on.', 'that it is on');
        const browser = await browserOn(bus, engine);
        try {
            const t = await Tivlon.open(browser, server.url);
            assert.equal(t.state, 'running', t.console.join('\n'));
            await waitFor(async () => (await rows(t)).length >= 10, 10000);
            // Firefox's page, once loaded, Orca reads whole: then the state
            // comes among the rest.
            const start = [...await rows(t), await state(t)].join('\n');
            await speaks(orca, 0, (u) => u === start || (engine === 'firefox' && u.includes(start.split('\n').at(-1))),
                `the start-up lines and the state:\n${start}`);

            let had = await rows(t);
            let n = (await orca.said()).length;
            assert.equal(await bus.recorder.ask('press Событие 1'), true, 'no "Событие 1" to press over AT-SPI');
            assert.ok(await waitFor(async () => (await rows(t)).length > had.length && await unlocked(t), 10000),
                'the step never ended');
            const step = [...(await rows(t)).slice(had.length), await state(t)].join('\n');
            c.diagnostic(`Orca after "Событие 1": ${await speaks(orca, n, (u) => u === step, `the step:\n${step}`)}`);
            // Nothing of the step is said on its own.
            const lines = step.split('\n');
            const apart = (await orca.said()).slice(n).filter((u) => u !== step && lines.some((l) => u.includes(l)));
            assert.deepEqual(apart, [], 'lines of the step said apart from it');

            n = (await orca.said()).length;
            had = await rows(t);
            assert.equal(await bus.recorder.ask('press события'), true);
            await speaks(orca, n, (u) => /^события check box/.test(u), 'the ticked box');
            assert.deepEqual(await rows(t), had, 'the tick wrote a line');
            const tick = (await orca.said()).slice(n);
            assert.ok(!tick.some((u) => /\d:\d\d:\d\d/.test(u)), `a line said on the tick: ${tick.join('\n')}`);

            n = (await orca.said()).length;
            await t.page.keyboard.press('Tab');
            await speaks(orca, n, (u) => u === 'входн./выходн. процедуры check box checked.',
                'the next control on Tab');
            await t.close();
        } finally {
            await browser.close();
            await orca.close();
        }
    });
}
