// What every browser test starts with: the site served on a free port of
// 127.0.0.1, a browser (Chromium unless another engine is asked for), and
// the chart the desktop tests check, as the host program tests/chart_json
// prints it.
//   TIVLON_SITE   the site (default: build-web/site)
//   TIVLON_CHART  the chart's JSON (default: build-web/chart.json)
//   TIVLON_SHOTS  a folder to keep the tests' screenshots in, if set

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch } from './engines.mjs';
import { serve } from './server.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

export const SITE = process.env.TIVLON_SITE || path.join(root, 'build-web/site');
export const SHOTS = process.env.TIVLON_SHOTS || '';

export function chart() {
    const table = JSON.parse(readFileSync(process.env.TIVLON_CHART || path.join(root, 'build-web/chart.json'), 'utf8'));
    return { table, step: (state, event) => table[(state - 1) * 4 + (event - 1)] };
}

// The desktop's first frame to hold the page's against: in the page's
// locale (US English, or C where the browser takes that from the machine)
// and with stamps as long as the page's, whose hour has one digit or two
// in a 12-hour clock: a longer stamp moves the rest of its line.
//   TIVLON_DESKTOP_FRAME  the US English one with a two-digit hour
//                         (default: build-web/desktop-first-frame.png)
export function desktopFrame(stamp, locale = 'en-US') {
    const frame = process.env.TIVLON_DESKTOP_FRAME || path.join(SITE, '..', 'desktop-first-frame.png');
    if (locale === 'C')
        return frame.replace(/\.png$/, '-C.png');
    return /^\d:/.test(stamp) ? frame.replace(/\.png$/, '-short.png') : frame;
}

export function shotPath(name) {
    return SHOTS ? path.join(SHOTS, `${name}.png`) : undefined;
}

// The site's server and a browser; the server's options as serve() takes
// them, the engine by its name in engines.mjs.
export async function start(host, engine = 'chromium') {
    const server = await serve(SITE, host);
    let browser;
    try {
        browser = await launch(engine);
    } catch (e) {
        await server.close();
        throw e;
    }
    return {
        server,
        browser,
        engine,
        url: server.url,
        async close() {
            await browser.close();
            await server.close();
        },
    };
}
