// The servers schools run, as Debian 12 configures them: nginx (gzip on,
// which compresses text/html only) and Apache (mod_deflate, which also
// compresses application/wasm on the fly). Each runs as this process's own
// child on a free port of 127.0.0.1, from a copy of Debian's default
// configuration in which only the port, the site's folder and the files it
// writes (pid, logs, temporary files) are changed, and one log is added: what
// each answer sent, which the tests count. And the server a teacher starts
// by hand, python3 -m http.server, which names no charset for text.

import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import { delay } from './app.mjs';

function freePort() {
    return new Promise((resolve, reject) => {
        const s = net.createServer();
        s.once('error', reject);
        s.listen(0, '127.0.0.1', () => {
            const { port } = s.address();
            s.close(() => resolve(port));
        });
    });
}

function replaced(text, from, to, file) {
    if (!from.test(text))
        throw new Error(`${file} has no ${from}: is it Debian 12's default?`);
    return text.replace(from, to);
}

// Waits until the port takes a connection, or the server has ended.
async function listening(port, child, log) {
    const end = Date.now() + 15000;
    for (;;) {
        if (child.exitCode !== null)
            throw new Error(`the server ended (${child.exitCode}): ${log()}`);
        const up = await new Promise((resolve) => {
            const c = net.connect(port, '127.0.0.1', () => { c.end(); resolve(true); });
            c.on('error', () => resolve(false));
        });
        if (up)
            return;
        if (Date.now() > end)
            throw new Error(`nothing listens on ${port} after 15 s: ${log()}`);
        await delay(50);
    }
}

// The sent log's lines as { path, method, status, bytes, encoding }, once the paths
// asked for have each been logged (a log line is written when its answer
// has ended, or has been given up).
async function sentLog(file, paths) {
    const end = Date.now() + 10000;
    for (;;) {
        const text = await readFile(file, 'utf8').catch(() => '');
        const sent = text.split('\n').filter(Boolean).map((l) => {
            const [p, status, bytes, encoding, method] = l.split(' ');
            return { path: p, method, status: Number(status), bytes: Number(bytes) || 0,
                encoding: encoding === '-' || !encoding ? null : encoding };
        });
        if (paths.every((p) => sent.some((s) => s.path === p)) || Date.now() > end)
            return sent;
        await delay(50);
    }
}

async function run(name, command, args, env, dir, port, logFile) {
    let said = '';
    const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    child.stdout.on('data', (d) => { said += d; });
    child.stderr.on('data', (d) => { said += d; });
    const stop = () => child.kill();
    process.on('exit', stop);
    try {
        await listening(port, child, () => said);
    } catch (e) {
        child.kill();
        await rm(dir, { recursive: true, force: true });
        throw new Error(`${name}: ${e.message}`);
    }
    return {
        url: `http://127.0.0.1:${port}/`,
        sent: (paths = []) => sentLog(logFile, paths),
        async close() {
            process.off('exit', stop);
            if (child.exitCode === null) {
                const ended = new Promise((resolve) => child.once('exit', resolve));
                child.kill('SIGTERM');
                await ended;
            }
            await rm(dir, { recursive: true, force: true });
        },
    };
}

export async function nginx(root) {
    const dir = await mkdtemp(path.join(os.tmpdir(), 'tivlon-nginx-'));
    const port = await freePort();
    const log = path.join(dir, 'sent.log');
    let site = await readFile('/etc/nginx/sites-available/default', 'utf8');
    site = replaced(site, /^\s*listen 80 default_server;\n\s*listen \[::\]:80 default_server;/m,
        `\tlisten 127.0.0.1:${port} default_server;`, 'the default site');
    site = replaced(site, /^\s*root \/var\/www\/html;/m, `\troot ${root};`, 'the default site');
    let conf = await readFile('/etc/nginx/nginx.conf', 'utf8');
    // Root may keep the workers as root; anyone else runs them as itself.
    conf = replaced(conf, /^user www-data;/m, process.getuid?.() === 0 ? 'user root;' : '', 'nginx.conf');
    conf = replaced(conf, /^pid .*;/m, `pid ${dir}/nginx.pid;`, 'nginx.conf');
    conf = replaced(conf, /^error_log .*;/m, `error_log ${dir}/error.log;`, 'nginx.conf');
    conf = replaced(conf, /^(\s*)access_log .*;/m, `$1access_log ${dir}/access.log;
$1log_format sent '$uri $status $body_bytes_sent $sent_http_content_encoding $request_method';
$1access_log ${log} sent;
$1client_body_temp_path ${dir}/body;
$1proxy_temp_path ${dir}/proxy;
$1fastcgi_temp_path ${dir}/fastcgi;
$1uwsgi_temp_path ${dir}/uwsgi;
$1scgi_temp_path ${dir}/scgi;`, 'nginx.conf');
    conf = replaced(conf, /^(\s*)include \/etc\/nginx\/sites-enabled\/\*;/m, `$1include ${dir}/site.conf;`, 'nginx.conf');
    await writeFile(path.join(dir, 'site.conf'), site);
    await writeFile(path.join(dir, 'nginx.conf'), conf);
    return run('nginx', '/usr/sbin/nginx', ['-c', path.join(dir, 'nginx.conf'), '-g', 'daemon off;'], {}, dir, port, log);
}

export async function apache(root) {
    const dir = await mkdtemp(path.join(os.tmpdir(), 'tivlon-apache-'));
    const port = await freePort();
    const log = path.join(dir, 'sent.log');
    let site = await readFile('/etc/apache2/sites-available/000-default.conf', 'utf8');
    site = replaced(site, /<VirtualHost \*:80>/, `<VirtualHost 127.0.0.1:${port}>`, 'the default site');
    site = replaced(site, /DocumentRoot \/var\/www\/html/, `DocumentRoot ${root}
\tCustomLog ${log} "%U %>s %B %{Content-Encoding}o %m"`, 'the default site');
    let conf = await readFile('/etc/apache2/apache2.conf', 'utf8');
    conf = replaced(conf, /^Include ports.conf$/m, `Listen 127.0.0.1:${port}`, 'apache2.conf');
    // The site's folder as Debian's /var/www/ is.
    conf = replaced(conf, /^<Directory \/var\/www\/>/m, `<Directory ${root}/>`, 'apache2.conf');
    conf = replaced(conf, /^IncludeOptional sites-enabled\/\*\.conf$/m, `Include ${dir}/site.conf`, 'apache2.conf');
    await writeFile(path.join(dir, 'site.conf'), site);
    await writeFile(path.join(dir, 'apache2.conf'), `ServerRoot /etc/apache2\nServerName localhost\n${conf}`);
    // Apache will not serve as root: root hands its workers to www-data.
    const user = process.getuid?.() === 0 ? 'www-data' : os.userInfo().username;
    const env = {
        APACHE_RUN_USER: user, APACHE_RUN_GROUP: process.getuid?.() === 0 ? 'www-data' : `#${process.getgid()}`,
        APACHE_PID_FILE: path.join(dir, 'apache2.pid'), APACHE_RUN_DIR: dir, APACHE_LOCK_DIR: dir,
        APACHE_LOG_DIR: dir, LANG: 'C',
    };
    return run('apache', '/usr/sbin/apache2', ['-f', path.join(dir, 'apache2.conf'), '-DFOREGROUND'], env, dir, port, log);
}

export async function pythonServer(root) {
    const dir = await mkdtemp(path.join(os.tmpdir(), 'tivlon-python-'));
    const port = await freePort();
    return run('python3 -m http.server', 'python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', root,
        String(port)], {}, dir, port, path.join(dir, 'none.log'));
}
