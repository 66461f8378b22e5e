// A static file server for the site, as a static host serves it: each
// file with its type (.wasm as application/wasm), and a file's
// precompressed .br or .gz sibling where the browser accepts that encoding
// and the host is one that serves it (by default both; none for a host
// that sends files as they are). It listens on 127.0.0.1 on a port the
// system picks, serves the site at / or under a folder (prefix, as a
// course's site puts it), can be given another build of the site to serve
// (setRoot), and keeps a record of what it sent: each answer's file,
// method, encoding and size, and the bytes of its body that went out. By
// default nothing it sends may be kept, so that every load is a first
// visit; with caching it names each file's validators, as a host does
// (nginx and python3 -m http.server send Last-Modified), and answers an
// unchanged file's revalidation with 304.

import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';

export const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.json': 'application/json',
    '.txt': 'text/plain; charset=utf-8',
    '.svg': 'image/svg+xml',
    '.ico': 'image/vnd.microsoft.icon',
    '.png': 'image/png',
    '.webmanifest': 'application/manifest+json',
    '.gz': 'application/gzip',
};

// The encodings a request accepts, by its Accept-Encoding header: names
// with a q of zero are refused.
export function acceptedEncodings(header) {
    const accepted = new Set();
    for (const part of (header || '').split(',')) {
        const [name, ...params] = part.trim().toLowerCase().split(';');
        const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
        if (name && !(q && Number(q.slice(2)) === 0))
            accepted.add(name);
    }
    return accepted;
}

async function fileAt(file) {
    try {
        const s = await stat(file);
        return s.isFile() ? s : null;
    } catch {
        return null;
    }
}

export async function serve(root, { encodings = ['br', 'gzip'], prefix = '/', caching = false } = {}) {
    root = path.resolve(root);
    const sent = [];
    const server = http.createServer(async (request, response) => {
        const url = new URL(request.url, 'http://host');
        let relative = decodeURIComponent(url.pathname);
        if (!relative.startsWith(prefix)) {
            response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found\n');
            sent.push({ path: relative, status: 404 });
            return;
        }
        relative = '/' + relative.slice(prefix.length);
        if (relative.endsWith('/'))
            relative += 'index.html';
        const file = path.join(root, relative);
        if (!file.startsWith(root + path.sep) || !['GET', 'HEAD'].includes(request.method)) {
            response.writeHead(request.method === 'GET' || request.method === 'HEAD' ? 403 : 405).end();
            return;
        }
        const plain = await fileAt(file);
        if (!plain) {
            response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found\n');
            sent.push({ path: relative, status: 404 });
            return;
        }
        const accepted = acceptedEncodings(request.headers['accept-encoding']);
        let body = file;
        let size = plain.size;
        let encoding = null;
        for (const [name, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
            const packed = encodings.includes(name) && accepted.has(name) && (await fileAt(file + suffix));
            if (packed) {
                body = file + suffix;
                size = packed.size;
                encoding = name;
                break;
            }
        }
        const headers = {
            'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
            'Content-Length': size,
            'Vary': 'Accept-Encoding',
        };
        if (caching) {
            const modified = new Date(Math.floor(plain.mtimeMs / 1000) * 1000);
            const tag = `"${plain.size.toString(16)}-${Math.floor(plain.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
            headers['Last-Modified'] = modified.toUTCString();
            headers['ETag'] = tag;
            if (request.headers['if-none-match'] === tag) {
                response.writeHead(304, { 'ETag': tag, 'Last-Modified': headers['Last-Modified'], 'Vary': 'Accept-Encoding' }).end();
                sent.push({ path: relative, method: request.method, status: 304, encoding, bytes: 0, wire: 0 });
                return;
            }
        } else {
            // Every load is a first visit: nothing comes from a cache.
            headers['Cache-Control'] = 'no-store';
        }
        if (encoding)
            headers['Content-Encoding'] = encoding;
        response.writeHead(200, headers);
        const record = { path: relative, method: request.method, status: 200, type: headers['Content-Type'], encoding,
            bytes: size, wire: 0,
            accepted: [...accepted] };
        sent.push(record);
        if (request.method === 'HEAD') {
            response.end();
            return;
        }
        const stream = createReadStream(body);
        stream.on('data', (chunk) => { record.wire += chunk.length; });
        // A request the browser gives up ends the file's reading.
        response.on('close', () => stream.destroy());
        stream.pipe(response);
    });
    await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(0, '127.0.0.1', resolve);
    });
    return {
        url: `http://127.0.0.1:${server.address().port}${prefix}`,
        sent,
        setRoot(dir) { root = path.resolve(dir); },
        close: () => new Promise((resolve) => {
            server.closeAllConnections();
            server.close(resolve);
        }),
    };
}
