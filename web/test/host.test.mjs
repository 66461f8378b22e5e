// What crosses the wire from each kind of static host: one that sends
// files as they are gets the packed tivlon.wasm.gz asked for, which the
// page unpacks; one that serves .br and .gz by Accept-Encoding sends the
// smaller one the browser takes (WebKit asks for gzip alone). The progress
// bar counts those bytes. The glue, tivlon.js, comes as the program does:
// packed (tivlon.js.gz) where the program is. The first two kinds in each
// of the three engines.
// Then the servers schools run, as Debian 12 configures them: nginx, which
// compresses the page and sends the program as it is, so the page, told so
// by the program's headers, asks for the packed copy; Apache, which
// compresses the program on the fly. Both in each of the three engines. And
// the licence index read right from python3 -m http.server, which names no
// charset for it.

import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { Tivlon } from './support/app.mjs';
import { apache, nginx, pythonServer } from './support/debian-hosts.mjs';
import { engines, launch } from './support/engines.mjs';
import { SITE, start } from './support/session.mjs';

const size = (file) => statSync(path.join(SITE, file)).size;

const hosts = [
    { name: 'a host that sends files as they are', encodings: [], file: '/tivlon.wasm.gz', encoding: null,
        bytes: size('tivlon.wasm.gz'), glue: ['/tivlon.js.gz', null, size('tivlon.js.gz')], engines: engines() },
    { name: 'a host that serves .br and .gz', encodings: ['br', 'gzip'], file: '/tivlon.wasm', encoding: 'br',
        bytes: size('tivlon.wasm.br'), glue: ['/tivlon.js', 'br', size('tivlon.js.br')], engines: engines(['chromium', 'firefox']) },
    { name: 'a host that serves .br and .gz, to WebKit', encodings: ['br', 'gzip'], file: '/tivlon.wasm', encoding: 'gzip',
        bytes: size('tivlon.wasm.gz'), glue: ['/tivlon.js', 'gzip', size('tivlon.js.gz')], engines: engines(['webkit']) },
    { name: 'a host that serves .gz only', encodings: ['gzip'], file: '/tivlon.wasm', encoding: 'gzip',
        bytes: size('tivlon.wasm.gz'), glue: ['/tivlon.js', 'gzip', size('tivlon.js.gz')], engines: engines(['chromium']) },
];

for (const host of hosts) for (const engine of host.engines) {
    test(`the program's bytes over the wire, ${engine}: ${host.name}`, async () => {
        const session = await start({ encodings: host.encodings }, engine);
        try {
            const t = await Tivlon.open(session.browser, session.url);
            assert.equal(t.state, 'running', t.console.join('\n'));
            // What the program's own headers were asked for with aside.
            const program = session.server.sent.filter((s) => s.path.startsWith('/tivlon.wasm') && s.method !== 'HEAD');
            const wire = program.reduce((sum, s) => sum + s.wire, 0);
            console.log(`${engine}, ${host.name}: ${program.map((s) => `${s.path} ${s.encoding || 'as it is'}`).join(', ')}, `
                + `${wire} bytes`);
            assert.deepEqual(program.map((s) => [s.path, s.encoding]), [[host.file, host.encoding]]);
            assert.equal(wire, host.bytes);
            const bar = await t.page.$eval('#progress', (p) => p.max);
            assert.equal(bar, host.bytes, 'the progress bar counts another total');
            // The page's request first; the service worker's, after the
            // first frame, is packed likewise.
            const glue = session.server.sent.filter((s) => s.path.startsWith('/tivlon.js'));
            assert.deepEqual([glue[0].path, glue[0].encoding, glue[0].wire], host.glue);
            assert.deepEqual(glue.filter((s) => !s.encoding && s.path === '/tivlon.js'), [], 'tivlon.js was sent as it is');
            await t.close();
        } finally {
            await session.close();
        }
    });
}

const debian = [
    { name: 'nginx as Debian 12 configures it', serve: nginx,
        files: [['/tivlon.wasm.gz', null]], glue: ['/tivlon.js.gz', null], bar: size('tivlon.wasm.gz') },
    { name: 'Apache as Debian 12 configures it', serve: apache, files: [['/tivlon.wasm', 'gzip']],
        glue: ['/tivlon.js', 'gzip'], bar: size('tivlon.wasm.gz') },
];

for (const host of debian) for (const engine of engines()) {
    test(`the program's bytes over the wire, ${engine}: ${host.name}`, async () => {
        const server = await host.serve(SITE);
        let browser;
        try {
            browser = await launch(engine);
            const t = await Tivlon.open(browser, server.url);
            assert.equal(t.state, 'running', t.console.join('\n'));
            const sent = await server.sent([...host.files.map(([file]) => file), host.glue[0]]);
            const program = sent.filter((s) => s.path.startsWith('/tivlon.wasm') && s.method !== 'HEAD');
            const wire = program.reduce((sum, s) => sum + s.bytes, 0);
            console.log(`${engine}, ${host.name}: ${program.map((s) => `${s.path} ${s.encoding || 'as it is'} ${s.bytes}`)
                .join(', ')}; ${wire} bytes`);
            assert.deepEqual(program.map((s) => [s.path, s.encoding]), host.files);
            assert.ok(wire < size('tivlon.wasm') * 0.45, `${wire} bytes of the program crossed the wire`);
            if (program[0].path === '/tivlon.wasm.gz')
                assert.equal(wire, size('tivlon.wasm.gz'));
            const bar = await t.page.$eval('#progress', (p) => p.max);
            assert.equal(bar, host.bar, 'the progress bar counts another total');
            const glue = sent.filter((s) => s.path.startsWith('/tivlon.js'));
            assert.deepEqual([glue[0].path, glue[0].encoding], host.glue);
            for (const s of glue)
                assert.ok(s.bytes < size('tivlon.js') * 0.4, `${s.bytes} bytes of tivlon.js crossed the wire`);
            await t.close();
        } finally {
            await browser?.close();
            await server.close();
        }
    });
}

for (const engine of engines()) {
    test(`the licence index reads right from a host that names no charset, ${engine}`, async () => {
        const server = await pythonServer(SITE);
        let browser;
        try {
            browser = await launch(engine);
            const page = await browser.newPage();
            await page.goto(`${server.url}licenses/README.txt`);
            const text = await page.evaluate(() => document.body.innerText);
            assert.match(text, /^\ufeff?Тивлон в браузере: что в него входит и под какими лицензиями\n/);
            assert.match(text, /исходного кода qt6-base из\s+Debian/);
            await page.close();
        } finally {
            await browser?.close();
            await server.close();
        }
    });
}
