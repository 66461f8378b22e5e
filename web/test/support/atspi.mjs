// A desktop's accessibility bus for a test of its own: a D-Bus session,
// the AT-SPI bus it starts (Debian's at-spi2-core) with a screen reader
// said to be running, so that the browsers hand it their trees, an X server
// for the windows, and the recorder of what a screen reader hears there
// (atspi-events.py, Debian's python3-pyatspi).

import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

import { chromiumPath } from './browser.mjs';
import { launch } from './engines.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));

// A process whose first line on the descriptor given is what it says it is
// reached by (the X server's display, the bus's address).
function started(command, args, fd, env = process.env) {
    return new Promise((resolve, reject) => {
        const stdio = ['ignore', 'pipe', 'pipe'];
        if (fd === 3)
            stdio.push('pipe');
        const p = spawn(command, args, { stdio, env });
        let said = '';
        let errors = '';
        p.stderr.on('data', (d) => { errors += d; });
        p.stdio[fd].on('data', (d) => {
            said += d;
            if (said.includes('\n'))
                resolve({ process: p, said: said.trim() });
        });
        p.on('error', reject);
        p.on('exit', (code) => reject(new Error(`${command} ended (${code}): ${errors}`)));
        process.on('exit', () => p.kill());
    });
}

function run(command, args, env) {
    return new Promise((resolve, reject) => {
        const p = spawn(command, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
        let errors = '';
        p.stderr.on('data', (d) => { errors += d; });
        p.on('error', reject);
        p.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`${command} ${args.join(' ')}: ${errors}`))));
    });
}

// The bus, the X server and the recorder; env is what a program on them
// is started with.
export async function desktopBus() {
    const x = await started('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp', '-noreset'], 3);
    const bus = await started('dbus-daemon', ['--session', '--nofork', '--print-address=1'], 1);
    const env = {
        ...process.env, DISPLAY: `:${x.said}`, DBUS_SESSION_BUS_ADDRESS: bus.said,
        GNOME_ACCESSIBILITY: '1', QT_LINUX_ACCESSIBILITY_ALWAYS_ON: '1', NO_AT_BRIDGE: '0',
    };
    delete env.WAYLAND_DISPLAY;
    for (const property of ['IsEnabled', 'ScreenReaderEnabled']) {
        await run('dbus-send', ['--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
            'org.freedesktop.DBus.Properties.Set', 'string:org.a11y.Status', `string:${property}`,
            'variant:boolean:true'], env);
    }
    const recorder = new Recorder(env);
    await recorder.ask('ready');
    return {
        env,
        recorder,
        close() {
            recorder.close();
            bus.process.kill();
            x.process.kill();
        },
    };
}

// What the recorder has heard, in order, and its answers.
class Recorder {
    constructor(env) {
        this.events = [];
        this.answers = [];
        this.waiting = [];
        this.process = spawn('/usr/bin/python3', [path.join(HERE, 'atspi-events.py')],
            { env, stdio: ['pipe', 'pipe', 'pipe'] });
        this.errors = '';
        this.process.stderr.on('data', (d) => { this.errors += d; });
        readline.createInterface({ input: this.process.stdout }).on('line', (line) => {
            const said = JSON.parse(line);
            if ('answer' in said) {
                const next = this.waiting.shift();
                if (said.error)
                    next?.reject(new Error(said.error));
                else
                    next?.resolve(said.answer);
            } else {
                this.events.push(said);
            }
        });
        this.process.on('exit', (code) => {
            for (const w of this.waiting.splice(0))
                w.reject(new Error(`the AT-SPI recorder ended (${code}): ${this.errors}`));
        });
    }

    ask(request) {
        return new Promise((resolve, reject) => {
            this.waiting.push({ resolve, reject });
            this.process.stdin.write(`${request}\n`);
        });
    }

    // The events from the one given on.
    since(n) { return this.events.slice(n); }

    close() { this.process.kill(); }
}

// Chromium in a window on the bus's X server, its tree handed to AT-SPI.
export async function launchChromiumOn(env) {
    const args = ['--force-renderer-accessibility', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
        '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--lang=en-US', '--password-store=basic', '--ozone-platform=x11'];
    if (process.getuid?.() === 0)
        args.push('--no-sandbox');
    const browser = await puppeteer.launch({
        executablePath: chromiumPath(), headless: false, pipe: true, args, env,
        defaultViewport: { width: 900, height: 640 },
    });
    browser.engine = 'chromium';
    return browser;
}

// The engine's browser on the bus: Chromium as above, Firefox as engines.mjs
// starts it, with this process's environment.
export function browserOn(bus, engine) {
    if (engine === 'chromium')
        return launchChromiumOn(bus.env);
    Object.assign(process.env, {
        DBUS_SESSION_BUS_ADDRESS: bus.env.DBUS_SESSION_BUS_ADDRESS, GNOME_ACCESSIBILITY: '1',
    });
    return launch(engine);
}

// The mirror's journal rows, its state, and whether its panel takes input.
export { rows } from './app.mjs';
export const state = (t) => t.page.$eval('#mirror [role=status]', (s) => s.textContent);
export const unlocked = (t) => t.page.evaluate(() =>
    [...document.querySelectorAll('#mirror button')].every((b) => b.getAttribute('aria-disabled') !== 'true'));
