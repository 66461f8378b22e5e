// Debian's Chromium, headless, with WebGL drawn in software (SwiftShader),
// in a profile of its own that is removed afterwards. It is driven over a
// pipe, so it opens no port; nothing it does reaches past this machine.

import { execFileSync } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

// The browser: TIVLON_CHROMIUM when set, else chromium on PATH.
export function chromiumPath() {
    if (process.env.TIVLON_CHROMIUM)
        return process.env.TIVLON_CHROMIUM;
    for (const name of ['chromium', 'chromium-browser']) {
        try {
            return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
        } catch {
            // not this one
        }
    }
    throw new Error('no Chromium: install Debian\'s chromium or set TIVLON_CHROMIUM');
}

export async function launch() {
    const profile = await mkdtemp(path.join(os.tmpdir(), 'tivlon-chromium-'));
    const args = [
        '--use-angle=swiftshader',
        '--enable-unsafe-swiftshader',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--disable-features=Translate,MediaRouter,OptimizationHints',
        // The page's language gives the program its locale, and so the form
        // of the journal's stamps: US English, as the desktop's first frame
        // the page's is compared with is made in.
        '--lang=en-US',
    ];
    // Chromium's sandbox refuses to start as root.
    if (process.getuid?.() === 0)
        args.push('--no-sandbox');
    const browser = await puppeteer.launch({
        executablePath: chromiumPath(),
        headless: true,
        pipe: true,
        userDataDir: profile,
        args,
        defaultViewport: { width: 900, height: 640 },
    });
    const close = browser.close.bind(browser);
    browser.close = async () => {
        try {
            await close();
        } finally {
            await rm(profile, { recursive: true, force: true });
        }
    };
    return browser;
}
