// Тивлон's page as a person meets it: loaded from the local server, driven
// by real mouse clicks and key presses on its canvas, its journal read back
// through the browser's clipboard as a person copies it, its scene read
// from screenshots. Places are in window coordinates: the window fills
// the canvas from its top-left corner.

import { decodePng } from './png.mjs';

// Centres of the houses.
export const CENTRE = [null, [70, 130], [188, 88], [350, 140], [250, 270], [420, 230]];

export const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(check, timeoutMs = 10000, everyMs = 20) {
    const end = Date.now() + timeoutMs;
    for (;;) {
        const value = await check();
        if (value || Date.now() > end)
            return value;
        await delay(everyMs);
    }
}

export class Tivlon {
    // Opens the page in a new tab and waits for the window's first frame;
    // in a viewport of its own if given one (width, height, and the device
    // pixel ratio as deviceScaleFactor), over a slower network if given
    // one (Chromium's Network.emulateNetworkConditions: latency in ms,
    // downloadThroughput and uploadThroughput in bytes a second). In
    // Chromium, browser may also be a browser context of its own, which
    // shares no cache, storage or service worker with any other. prepare,
    // if given, is handed the page before it loads.
    static async open(browser, url, viewport, network, prepare) {
        const engine = browser.engine || 'chromium';
        if (engine === 'chromium') {
            const context = browser.defaultBrowserContext ? browser.defaultBrowserContext() : browser;
            const origin = url.startsWith('file:') ? 'file://' : new URL(url).origin;
            await context.overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
        }
        const page = await browser.newPage();
        prepare?.(page);
        const t = new Tivlon(page, engine);
        page.on('console', (m) => t.console.push(`${m.type()}: ${m.text()}`));
        page.on('pageerror', (e) => t.console.push(`pageerror: ${e.message}`));
        if (engine === 'chromium') {
            // The clipboard answers a page that has the focus; a headless
            // tab is given it for good.
            const cdp = await page.createCDPSession();
            await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: true });
            if (network)
                await cdp.send('Network.emulateNetworkConditions', { offline: false, ...network });
        }
        if (viewport)
            await page.setViewport(viewport);
        await page.goto(url);
        await page.waitForFunction(() => ['running', 'failed'].includes(document.getElementById('screen').dataset.state),
            { timeout: 60000, polling: 20 });
        t.state = await page.$eval('#screen', (s) => s.dataset.state);
        t.box = await page.$eval('#canvas', (c) => {
            const r = c.getBoundingClientRect();
            return { x: r.x, y: r.y, width: r.width, height: r.height };
        });
        t.firstFrameMs = await page.evaluate(() => performance.getEntriesByName('tivlon-first-frame')[0]?.startTime);
        t.timeOrigin = await page.evaluate(() => performance.timeOrigin);
        return t;
    }

    constructor(page, engine = 'chromium') {
        this.page = page;
        this.engine = engine;
        this.console = [];
        this.copies = 0;
    }

    close() { return this.page.close(); }

    async click([x, y], options = {}) {
        await this.page.mouse.click(this.box.x + x, this.box.y + y, options);
    }

    press(event) { return this.click([612, 31 + 24 * (event - 1)]); }
    toggle(category) { return this.click([550, 175 + 13 * category]); }

    async keys(...combination) {
        for (const key of combination)
            await this.page.keyboard.down(key);
        for (const key of combination.reverse())
            await this.page.keyboard.up(key);
    }

    // The browser's clipboard. WebKit lets a page read it only where a
    // person pastes, so there it is what the page's last copy put on it,
    // as the copy event carries it.
    clipboard() {
        if (this.engine === 'webkit')
            return this.page.evaluate(() => window.tivlonCopied ?? '');
        return this.page.evaluate(() => navigator.clipboard.readText());
    }

    setClipboard(text) {
        if (this.engine === 'webkit') {
            return this.page.evaluate((t) => {
                if (!('tivlonCopied' in window))
                    document.addEventListener('copy', (e) => { window.tivlonCopied = e.clipboardData.getData('text/plain'); });
                window.tivlonCopied = t;
            }, text);
        }
        return this.page.evaluate((t) => navigator.clipboard.writeText(t), text);
    }

    // Copies the pane as a person does: a click into it, Ctrl+A, Ctrl+C.
    // The clipboard first holds a marker, so that a slow copy is waited for
    // rather than mistaken for the one before.
    async journal() {
        const marker = `not copied yet ${++this.copies}`;
        await this.setClipboard(marker);
        await this.click([300, 400]);
        await this.keys('Control', 'KeyA');
        await this.keys('Control', 'KeyC');
        const text = await waitFor(async () => {
            const t = await this.clipboard();
            return t !== marker && t;
        }, 5000);
        return (text || '').split('\n').filter((l) => l.length > 0);
    }

    async screenshot(file) {
        const png = await this.page.screenshot({ clip: this.box, path: file });
        return decodePng(Buffer.from(png));
    }

    // Whether the control panel takes input: its buttons' captions are dark
    // then, and greyed while the face walks.
    async panelEnabled() {
        const shot = await this.page.screenshot({
            clip: { x: this.box.x + 560, y: this.box.y + 24, width: 100, height: 14 },
        });
        const p = decodePng(Buffer.from(shot));
        let darkest = 255;
        for (let y = 0; y < p.height; ++y)
            for (let x = 0; x < p.width; ++x) {
                const c = p.rgb(x, y);
                darkest = Math.min(darkest, ((c >> 16) * 11 + ((c >> 8) & 0xff) * 16 + (c & 0xff) * 5) >> 5);
            }
        return darkest < 100;
    }

    // Waits out a move: the panel locks, then opens again. Where either
    // never comes, it fails with what the journal's mirror then holds, which
    // tells a click the program never got from one it answered.
    async waitForMove() {
        if (!await waitFor(async () => !(await this.panelEnabled()), 10000, 10))
            throw new Error(`the panel never locked in 10 s: no move began; ${await this.lastLines()}`);
        if (!await waitFor(() => this.panelEnabled(), 10000, 10))
            throw new Error(`the panel stayed locked for 10 s: the move never ended; ${await this.lastLines()}`);
    }

    // The count of the journal's lines in the page's mirror and its last
    // two; whether the page is still the one opened; what a WebKit browser
    // said lately.
    async lastLines() {
        const lines = await rows(this);
        const again = await this.page.evaluate(() => performance.timeOrigin) !== this.timeOrigin;
        const said = this.page.browser?.said?.trim();
        return `the journal's mirror has ${lines.length} lines, the last ${JSON.stringify(lines.slice(-2))}` +
            (again ? '; the page has been loaded again since it opened' : '') +
            (said ? `; the driver and the browser said:\n${said}` : '');
    }
}

// The journal's lines as the page's mirror holds them.
export const rows = (t) => t.page.evaluate(() =>
    [...document.querySelectorAll('#mirror [role=log] > div > div')].map((r) => r.textContent));

// A journal line as its stamp and its text: every text starts with a
// Cyrillic letter or with "..", and the stamp is what stands before it.
export function splitStamp(line) {
    const at = line.search(/[\u0400-\u04ff]|\.\./);
    return at < 0 ? [line, ''] : [line.slice(0, at).trim(), line.slice(at)];
}

export const texts = (lines) => lines.map((l) => splitStamp(l)[1]);

// The face as a screenshot shows it near a house: the box of its fill
// colour, what the black outline encloses around the centre, and the box
// of the red mouth.
export function findFace(shot, [cx, cy], fill) {
    const box = () => ({ left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity,
        get width() { return this.right - this.left + 1; },
        get height() { return this.bottom - this.top + 1; } });
    const grow = (b, x, y) => {
        b.left = Math.min(b.left, x); b.right = Math.max(b.right, x);
        b.top = Math.min(b.top, y); b.bottom = Math.max(b.bottom, y);
    };
    const face = box();
    const done = new Set([`${cx},${cy}`]);
    const todo = [[cx, cy]];
    while (todo.length > 0) {
        const [x, y] = todo.pop();
        if (shot.rgb(x, y) !== fill || Math.abs(x - cx) + Math.abs(y - cy) > 60)
            continue;
        grow(face, x, y);
        for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
            const key = `${x + dx},${y + dy}`;
            if (!done.has(key)) {
                done.add(key);
                todo.push([x + dx, y + dy]);
            }
        }
    }
    const mouth = box();
    for (let y = cy - 30; y <= cy + 30; ++y)
        for (let x = cx - 30; x <= cx + 30; ++x)
            if (shot.rgb(x, y) === 0xff0000)
                grow(mouth, x, y);
    return { fill: face, mouth };
}
