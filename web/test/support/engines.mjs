// The three browser engines the page is tested in, each as Debian ships
// it: Chromium (Blink), headless over the DevTools protocol; Firefox ESR
// (Gecko) over WebDriver BiDi, in a window on the tests' own X server, as a
// person's browser is; WebKitGTK's MiniBrowser under
// WebKitWebDriver, in a window there too, driven by plain W3C WebDriver
// calls. Firefox is a puppeteer-core browser like Chromium; WebKit is
// given the few calls of puppeteer's Page that the tests use. WebDriver
// does not hand on WebKit's console: there it is not read.
//   TIVLON_ENGINES   the engines to test in, by name (default: all three)
//   TIVLON_FIREFOX   Firefox's binary (default: firefox-esr or firefox on PATH)
//   TIVLON_WEBKIT    the WebKitGTK browser (default: Debian's MiniBrowser)

import { execFileSync, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { writeFile } from 'node:fs/promises';
import net from 'node:net';

import puppeteer from 'puppeteer-core';

import { launch as launchChromium } from './browser.mjs';
import { decodePng, encodePng } from './png.mjs';

export const ALL_ENGINES = ['chromium', 'firefox', 'webkit'];

// The engines to run a case in: those it applies to, of those asked for.
export function engines(applies = ALL_ENGINES) {
    const asked = (process.env.TIVLON_ENGINES || ALL_ENGINES.join(',')).split(',').map((e) => e.trim());
    return applies.filter((e) => asked.includes(e));
}

const VIEWPORT = { width: 900, height: 640 };

function onPath(...names) {
    for (const name of names) {
        try {
            return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
        } catch {
            // not this one
        }
    }
    return '';
}

// One X server for the test file's windows, started when first asked for
// and ended with the process. It never resets: a server that resets as its
// last client leaves drops a connection still in its handshake, a browser's
// as the one before it closed.
let display;
function xServer() {
    display ??= new Promise((resolve, reject) => {
        const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp', '-noreset'],
            { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
        let said = '';
        let errors = '';
        x.stderr.on('data', (d) => { errors += d; });
        x.stdio[3].on('data', (d) => {
            said += d;
            if (said.includes('\n')) {
                // Once it is up, nothing of the server keeps the test
                // file's process alive.
                x.unref();
                x.stderr.unref?.();
                x.stdio[3].unref?.();
                resolve(`:${said.trim()}`);
            }
        });
        x.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${errors}`)));
        process.on('exit', () => x.kill());
    });
    return display;
}

async function launchFirefox() {
    const executablePath = process.env.TIVLON_FIREFOX || onPath('firefox-esr', 'firefox');
    if (!executablePath)
        throw new Error('no Firefox: install Debian\'s firefox-esr or set TIVLON_FIREFOX');
    const browser = await puppeteer.launch({
        browser: 'firefox',
        protocol: 'webDriverBiDi',
        executablePath,
        headless: false,
        env: { ...process.env, DISPLAY: await xServer(), MOZ_CRASHREPORTER_DISABLE: '1' },
        defaultViewport: VIEWPORT,
        extraPrefsFirefox: {
            // The clipboard read back without the paste menu a person sees.
            'dom.events.testing.asyncClipboard': true,
            // US English, as the desktop's first frame is made in.
            'intl.accept_languages': 'en-US',
            'intl.locale.requested': 'en-US',
            'browser.sessionstore.resume_from_crash': false,
        },
    });
    browser.engine = 'firefox';
    return browser;
}

// ---- WebKit over W3C WebDriver ----

const freePort = () => new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
        const { port } = s.address();
        s.close(() => resolve(port));
    });
});

// WebDriver's key values for the names puppeteer gives keys.
const KEYS = {
    Control: '\uE009', Shift: '\uE008', Alt: '\uE00A', End: '\uE010', Home: '\uE011',
    ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
    Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004',
};
const keyValue = (key) => KEYS[key] || (/^Key[A-Z]$/.test(key) ? key.slice(3).toLowerCase() : key);

class WebDriverError extends Error {}

class WebKitBrowser {
    static async launch() {
        const binary = process.env.TIVLON_WEBKIT || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
        const driverPath = onPath('WebKitWebDriver');
        if (!driverPath || !existsSync(binary))
            throw new Error('no WebKitGTK: install Debian\'s webkit2gtk-driver or set TIVLON_WEBKIT');
        const port = await freePort();
        const env = { ...process.env, DISPLAY: await xServer() };
        delete env.WAYLAND_DISPLAY;
        // What the driver and the browser it starts say is kept, the last
        // of it, for the error of a command that fails: a browser that
        // ended says so there.
        // The driver leads a process group of its own, which the browser it
        // starts joins: the group is ended whole, as a browser whose page
        // crashed outlives its driver and would hold the driver's output
        // open, and with it this process.
        const driver = spawn(driverPath, [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
        const endGroup = () => { try { process.kill(-driver.pid, 'SIGKILL'); } catch { /* already gone */ } };
        process.on('exit', endGroup);
        const b = new WebKitBrowser(driver, `http://127.0.0.1:${port}`, endGroup);
        for (const out of [driver.stdout, driver.stderr])
            out.on('data', (d) => { b.said = (b.said + d).slice(-4000); });
        const session = await b.call('POST', '/session', {
            capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': {
                binary, args: ['--automation'],
            } } },
        }, 100);
        b.session = `/session/${session.sessionId}`;
        b.version = session.capabilities.browserVersion;
        await b.page.setViewport(VIEWPORT);
        return b;
    }

    constructor(driver, base, endGroup) {
        this.engine = 'webkit';
        this.driver = driver;
        this.endGroup = endGroup;
        this.base = base;
        this.said = '';
        this.page = new WebKitPage(this);
    }

    // A WebDriver command; while the driver starts, a refused connection is
    // tried again, as many times as given.
    async call(method, where, body, tries = 0) {
        // A page's web process that crashed is put back by WebKit on a page
        // of its own: the command that first meets it fails, saying so,
        // rather than go on with a page that started again.
        if (!this.crashed && this.said.includes('WebProcess CRASHED')) {
            this.crashed = true;
            throw new WebDriverError(`${method} ${where}: WebKit's web process crashed; the driver and the browser said:\n${this.said.trim()}`);
        }
        for (let n = 0; ; ++n) {
            let response;
            try {
                response = await fetch(this.base + where, {
                    method, headers: { 'Content-Type': 'application/json' },
                    body: body === undefined ? undefined : JSON.stringify(body),
                });
            } catch (e) {
                if (n < tries) {
                    await new Promise((r) => setTimeout(r, 50));
                    continue;
                }
                throw e;
            }
            const answer = await response.json();
            if (!response.ok) {
                const said = this.said.trim() ? `\nthe driver and the browser said:\n${this.said.trim()}` : '';
                throw new WebDriverError(`${method} ${where}: ${answer.value?.error}: ${answer.value?.message}${said}`);
            }
            return answer.value;
        }
    }

    defaultBrowserContext() { return { overridePermissions: async () => {} }; }

    // One window: each new page is that window, on a blank page.
    async newPage() {
        await this.page.goto('about:blank');
        this.page.listeners = new Map();
        return this.page;
    }

    // Ends the session, if the browser still answers within 10 s, then the
    // driver and the browser.
    async close() {
        try {
            await Promise.race([this.call('DELETE', this.session), new Promise((r) => setTimeout(r, 10000).unref())]);
        } finally {
            process.off('exit', this.endGroup);
            this.endGroup();
            this.driver.stdout.destroy();
            this.driver.stderr.destroy();
        }
    }
}

class WebKitPage {
    constructor(browser) {
        this.browser = browser;
        this.listeners = new Map();
        this.size = VIEWPORT;
        this.mouse = {
            click: (x, y, { button = 'left' } = {}) => this.actions([{
                type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
                actions: [
                    { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 0 },
                    { type: 'pointerDown', button: button === 'right' ? 2 : 0 },
                    { type: 'pointerUp', button: button === 'right' ? 2 : 0 },
                ],
            }]),
        };
        // Keys are gathered while one is held and sent as one sequence when
        // the last is let go: WebDriver holds a modifier only within one.
        const held = new Set();
        let sequence = [];
        this.keyboard = {
            down: async (key) => {
                held.add(key);
                sequence.push({ type: 'keyDown', value: keyValue(key) });
            },
            up: async (key) => {
                held.delete(key);
                sequence.push({ type: 'keyUp', value: keyValue(key) });
                if (held.size === 0) {
                    const actions = sequence;
                    sequence = [];
                    await this.actions([{ type: 'key', id: 'keyboard', actions }]);
                }
            },
        };
    }

    call(method, where, body) { return this.browser.call(method, this.browser.session + where, body); }

    on(event, listener) {
        if (!this.listeners.has(event))
            this.listeners.set(event, []);
        this.listeners.get(event).push(listener);
    }

    emit(event, value) {
        for (const listener of this.listeners.get(event) || [])
            listener(value);
    }

    async actions(actions) {
        await this.call('POST', '/actions', { actions });
        await this.call('DELETE', '/actions');
    }

    goto(url) { return this.call('POST', '/url', { url }); }
    reload() { return this.call('POST', '/refresh', {}); }
    title() { return this.call('GET', '/title'); }
    viewport() { return this.size; }

    // The window sized so that its page has the viewport asked for.
    async setViewport({ width, height, deviceScaleFactor = 1 }) {
        if (deviceScaleFactor !== 1)
            throw new Error('WebDriver cannot set WebKit\'s device pixel ratio');
        await this.call('POST', '/window/rect', { width, height });
        const inner = await this.evaluate(() => [innerWidth, innerHeight]);
        await this.call('POST', '/window/rect', { width: 2 * width - inner[0], height: 2 * height - inner[1] });
        this.size = { width, height };
    }

    // A function run in the page, with its arguments; what it returns, or
    // resolves to, comes back as JSON.
    async evaluate(fn, ...args) {
        const result = await this.call('POST', '/execute/async', {
            script: `const done = arguments[arguments.length - 1];
                Promise.resolve().then(() => (${fn}).apply(null, Array.from(arguments).slice(0, -1)))
                    .then((value) => done({ value }), (e) => done({ error: String(e && e.stack || e) }));`,
            args,
        });
        if (result && 'error' in result)
            throw new Error(`in the page: ${result.error}`);
        return result?.value;
    }

    $eval(selector, fn, ...args) {
        return this.evaluate(`(selector, ...rest) => (${fn})(document.querySelector(selector), ...rest)`, selector, ...args)
            .catch((e) => { throw e; });
    }

    async waitForFunction(fn, { timeout = 30000, polling = 100 } = {}, ...args) {
        const end = Date.now() + timeout;
        for (;;) {
            let value;
            try {
                value = await this.evaluate(fn, ...args);
            } catch (e) {
                if (Date.now() > end)
                    throw e;
            }
            if (value)
                return value;
            if (Date.now() > end)
                throw new Error(`Waiting failed: ${timeout}ms exceeded`);
            await new Promise((r) => setTimeout(r, polling));
        }
    }

    // The viewport's picture, or the part of it clip names, as a PNG.
    async screenshot({ clip, path: file } = {}) {
        let png = Buffer.from(await this.call('GET', '/screenshot'), 'base64');
        if (clip) {
            const whole = decodePng(png);
            const x0 = Math.round(clip.x), y0 = Math.round(clip.y);
            const w = Math.round(clip.width), h = Math.round(clip.height);
            const rgba = Buffer.alloc(w * h * 4);
            for (let y = 0; y < h; ++y)
                whole.rgba.copy(rgba, y * w * 4, ((y0 + y) * whole.width + x0) * 4, ((y0 + y) * whole.width + x0 + w) * 4);
            png = encodePng(w, h, rgba);
        }
        if (file)
            await writeFile(file, png);
        return png;
    }

    close() { return this.goto('about:blank'); }
}

// ---- all three ----

export async function launch(engine = 'chromium') {
    if (engine === 'chromium') {
        const browser = await launchChromium();
        browser.engine = 'chromium';
        return browser;
    }
    if (engine === 'firefox')
        return launchFirefox();
    if (engine === 'webkit')
        return WebKitBrowser.launch();
    throw new Error(`no engine ${engine}`);
}
