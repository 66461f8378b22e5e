// Offline and installed: the first visit keeps the site, a reload without
// the network opens the window from what was kept, the next visit after a
// new build takes the new one and the old build's cache goes, and the
// manifest makes the site an installable app. All from a course's
// sub-path, as a school's site puts it. A page opened as a file, where no
// service worker runs, says why it cannot start, and sends a person to the
// single file. The offline reload in each
// of the three engines, the rest in Chromium.

import assert from 'node:assert/strict';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';

import { Tivlon, waitFor } from './support/app.mjs';
import { engines } from './support/engines.mjs';
import { decodePng } from './support/png.mjs';
import { SITE, shotPath, start } from './support/session.mjs';

const PREFIX = '/courses/tivlon/';

// Waits until the page says the site is kept offline: the worker runs and
// the program is in the build's cache.
async function waitForKept(t) {
    const kept = await waitFor(() => t.page.$eval('#screen', (s) => s.dataset.offline), 30000, 50);
    assert.equal(kept, 'ready', `the site is not kept offline: ${t.console.join('\n')}`);
}

// The page's caches: each one's name and the paths it keeps.
function caches(t) {
    return t.page.evaluate(async () => {
        const all = {};
        for (const name of await self.caches.keys()) {
            const cache = await self.caches.open(name);
            all[name] = (await cache.keys()).map((r) => new URL(r.url).pathname + new URL(r.url).search);
        }
        return all;
    });
}

// The network gone: the host stops answering, and in Chromium the page and
// its service worker emulate no connection too. WebDriver has no such
// emulation for Firefox and WebKit.
async function goOffline(session, t) {
    if (session.engine !== 'chromium') {
        await session.server.close();
        return;
    }
    await t.page.setOfflineMode(true);
    const worker = await session.browser.waitForTarget((target) => target.type() === 'service_worker', { timeout: 10000 });
    const cdp = await worker.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions',
        { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await session.server.close();
}

// The page reloaded, as far as it gets: its state and build, or what the
// browser shows instead of it.
async function reload(t) {
    await t.page.reload();
    await t.page.waitForFunction(() => !document.getElementById('screen')
        || ['running', 'failed'].includes(document.getElementById('screen').dataset.state),
    { timeout: 60000, polling: 20 });
    return t.page.evaluate(() => {
        const s = document.getElementById('screen');
        return s ? { state: s.dataset.state, build: s.dataset.build }
            : { state: `no page: ${location.href} ${document.body?.innerText.slice(0, 200)}` };
    });
}

// The window is there: the face on house 1 and the panel's captions drawn.
async function windowShown(t) {
    const shot = await t.screenshot();
    return shot.rgb(70, 122) === 0xffff00 && (await t.panelEnabled());
}

for (const engine of engines()) test(`offline, ${engine}: the first visit keeps the site, and a reload without the network opens the window`, async () => {
    const session = await start({ prefix: PREFIX }, engine);
    try {
        const t = await Tivlon.open(session.browser, session.url);
        assert.equal(t.state, 'running', t.console.join('\n'));
        await waitForKept(t);
        const build = await t.page.$eval('#screen', (s) => s.dataset.build);
        const kept = await caches(t);
        assert.deepEqual(Object.keys(kept), [`tivlon ${session.url} ${build}`]);
        for (const file of ['', 'loader.js?' + build, 'tivlon.js?' + build, 'tivlon.wasm', 'manifest.webmanifest',
            'icon-192.png', 'licenses/README.txt'])
            assert.ok(kept[Object.keys(kept)[0]].includes(PREFIX + file), `${file || 'the page'} is not kept`);
        // The program came over the wire once.
        assert.equal(session.server.sent.filter((s) => s.path.startsWith('/tivlon.wasm') && s.method !== 'HEAD').length, 1);
        await goOffline(session, t);
        const sentBefore = session.server.sent.length;
        const opened = await reload(t);
        assert.deepEqual(opened, { state: 'running', build });
        assert.ok(await waitFor(() => windowShown(t), 10000, 100), 'no window after the offline reload');
        await t.page.screenshot({ path: shotPath(`offline-reload-${engine}`) });
        assert.equal(session.server.sent.length, sentBefore);
        assert.deepEqual(t.console.filter((l) => /^(error|pageerror)/.test(l)), []);
        await t.close();
    } finally {
        await session.close().catch(() => {});
    }
});

for (const engine of engines(['chromium'])) test(`offline, ${engine}: a new build is taken on the next visit, and the old build's cache goes`, async () => {
    // The new build: the same files under another name, as make-site.sh
    // gives a build whose files changed.
    const next = await mkdtemp(path.join(os.tmpdir(), 'tivlon-next-build-'));
    const session = await start({ prefix: PREFIX }, engine);
    try {
        await cp(SITE, next, { recursive: true });
        const t = await Tivlon.open(session.browser, session.url);
        await waitForKept(t);
        const old = await t.page.$eval('#screen', (s) => s.dataset.build);
        const build = [...old].reverse().join('');
        for (const file of ['index.html', 'sw.js']) {
            await writeFile(path.join(next, file), (await readFile(path.join(next, file), 'utf8')).replaceAll(old, build));
            await rm(path.join(next, `${file}.br`));
            await rm(path.join(next, `${file}.gz`));
        }
        session.server.setRoot(next);
        await t.close();

        const t2 = await Tivlon.open(session.browser, session.url);
        assert.equal(await t2.page.$eval('#screen', (s) => s.dataset.build), build, 'the next visit opens the old build');
        await waitForKept(t2);
        // The new worker has taken over and removed the old cache.
        const name = `tivlon ${session.url} ${build}`;
        assert.ok(await waitFor(async () => Object.keys(await caches(t2)).join() === name, 10000, 100),
            `the caches are ${Object.keys(await caches(t2))}`);
        const scripts = session.server.sent.filter((s) => /^\/(loader|tivlon)\.js/.test(s.path)).length;
        assert.ok(scripts >= 4, 'the new build\'s scripts did not come from the host');
        await goOffline(session, t2);
        assert.deepEqual(await reload(t2), { state: 'running', build });
        assert.ok(await waitFor(() => windowShown(t2), 10000, 100), 'no window after the offline reload');
        await t2.close();
    } finally {
        await session.close().catch(() => {});
        await rm(next, { recursive: true, force: true });
    }
});

const NO_INSTALL = {
    firefox: 'Firefox installs no web apps, and WebDriver BiDi does not tell a page\'s manifest',
    webkit: 'WebKitGTK installs no web apps, and WebDriver does not tell a page\'s manifest',
};
for (const engine of engines(['firefox', 'webkit'])) {
    test(`installable, ${engine}`, { skip: NO_INSTALL[engine] }, () => {});
}

for (const engine of engines(['chromium'])) test(`installable, ${engine}: the manifest names the app in Russian, with its icons, and Chromium can install it`, async () => {
    const session = await start({ prefix: PREFIX }, engine);
    try {
        const t = await Tivlon.open(session.browser, session.url);
        await waitForKept(t);
        const cdp = await t.page.createCDPSession();
        const got = await cdp.send('Page.getAppManifest');
        assert.deepEqual(got.errors, []);
        assert.equal(got.url, `${session.url}manifest.webmanifest`);
        const manifest = JSON.parse(got.data);
        assert.equal(manifest.name, 'Тивлон');
        assert.equal(manifest.lang, 'ru');
        assert.equal(manifest.display, 'standalone');
        assert.equal(new URL(manifest.start_url, got.url).href, session.url);
        const sizes = [];
        for (const icon of manifest.icons) {
            const png = decodePng(await readFile(path.join(SITE, icon.src)));
            assert.equal(icon.sizes, `${png.width}x${png.height}`);
            sizes.push(png.width);
        }
        assert.deepEqual(sizes, [192, 512]);
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, []);
        await t.close();
    } finally {
        await session.close();
    }
});

for (const engine of engines(['chromium'])) test(`${engine}: a page opened as a file says why it cannot start`, async () => {
    const session = await start(undefined, engine);
    try {
        const page = await session.browser.newPage();
        await page.goto(pathToFileURL(path.join(SITE, 'index.html')).href);
        await page.waitForFunction(() => ['running', 'failed'].includes(document.getElementById('screen').dataset.state),
            { timeout: 30000, polling: 50 });
        const text = await page.$eval('#message', (m) => m.textContent);
        assert.match(text, /из файла на диске.*Откройте файл tivlon\.html из этой же папки/);
        await page.screenshot({ path: shotPath('from-file') });
        await page.close();
    } finally {
        await session.close();
    }
});
