// What the loader decides from plain values, without a browser: the download
// line in Russian, the first reason for a failure standing, and by the kind
// of host, which file the page asks for and how it counts its bytes.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { loader } from './support/script.mjs';

const { TEXT, failer, downloadLine, hostSendsAsIs, firstRequest, counting, glueRequest, unpacksGlue, base64Bytes } = loader();

const lines = [
    ['part of a known total, with the decimal comma', 1.2e6, 3.4e6, 'Загрузка: 1,2 из 3,4 МБ'],
    ['nothing yet', 0, 3.4e6, 'Загрузка: 0,0 из 3,4 МБ'],
    ['to a tenth, rounded', 1.26e6, 12.34e6, 'Загрузка: 1,3 из 12,3 МБ'],
    ['no total', 2.5e6, 0, 'Загрузка: 2,5 МБ'],
];
for (const [name, received, total, line] of lines) {
    test(`the download line: ${name}`, () => {
        assert.equal(downloadLine(received, total), line);
    });
}

// The page's parts as fail() meets them.
function page() {
    return {
        screen: { dataset: { state: 'loading' } },
        progress: { hidden: false },
        message: { textContent: 'Загрузка Тивлона…', className: '' },
        loading: { hidden: true },
        canvas: { style: {} },
    };
}

test('a failure: the line in red over the window, the bar and the canvas hidden', () => {
    const p = page();
    failer(p)(TEXT.noWasm);
    assert.equal(p.message.textContent, TEXT.noWasm);
    assert.equal(p.message.className, 'error');
    assert.equal(p.screen.dataset.state, 'failed');
    assert.equal(p.progress.hidden, true);
    assert.equal(p.loading.hidden, false);
    assert.equal(p.canvas.style.visibility, 'hidden');
});

test('a failure after a failure: the first reason stays on the page', () => {
    const p = page();
    const fail = failer(p);
    fail(TEXT.noWasm);
    fail(TEXT.crashed);
    fail(TEXT.loadFailed);
    assert.equal(p.message.textContent, TEXT.noWasm);
});

const navigations = [
    ['sends files as they are', { encodedBodySize: 5000, decodedBodySize: 5000 }, true],
    ['sends more than the page has (headers of chunks)', { encodedBodySize: 5010, decodedBodySize: 5000 }, true],
    ['compresses', { encodedBodySize: 1800, decodedBodySize: 5000 }, false],
    ['does not say: no entry', undefined, undefined],
    ['does not say: sizes of 0, as from another origin or a cache', { encodedBodySize: 0, decodedBodySize: 0 }, undefined],
    ['does not say: no encoded size', { decodedBodySize: 5000 }, undefined],
];
for (const [name, entry, asIs] of navigations) {
    test(`the host's kind from the page's own sizes: ${name}`, () => {
        assert.equal(hostSendsAsIs(entry), asIs);
    });
}

const sizes = { identity: 9000, br: 2000, gzip: 3000 };
const requests = [
    // name, can unpack, sends as is, first file, [Content-Encoding, counted as] for that file
    ['a host that sends files as they are: the packed copy, unpacked here', true, true,
        'tivlon.wasm.gz', null, { total: 3000, share: 1, unpack: true }],
    ['the packed copy named gzip-encoded: unpacked by the browser', true, true,
        'tivlon.wasm.gz', 'GZIP', { total: 3000, share: 3000 / 9000, unpack: false }],
    ['a host that serves .br', true, false, 'tivlon.wasm', 'br', { total: 2000, share: 2000 / 9000, unpack: false }],
    ['a host that serves .gz', true, false, 'tivlon.wasm', 'gzip', { total: 3000, share: 3000 / 9000, unpack: false }],
    // nginx as Debian ships it: the page compressed, the program not.
    ['a host that compresses the page, sending the program as it is: the packed copy instead', true, false,
        'tivlon.wasm', null, { instead: 'tivlon.wasm.gz' }],
    ['an encoding the page has no size for', true, false, 'tivlon.wasm', 'zstd', { total: 9000, share: 1, unpack: false }],
    ['a host of unknown kind that sends it as it is: the packed copy instead', true, undefined,
        'tivlon.wasm', 'identity', { instead: 'tivlon.wasm.gz' }],
    ['a host of unknown kind that compresses', true, undefined, 'tivlon.wasm', 'br',
        { total: 2000, share: 2000 / 9000, unpack: false }],
    ['a browser that cannot unpack, from a host that sends files as they are', false, true,
        'tivlon.wasm', null, { total: 9000, share: 1, unpack: false }],
    ['a browser that cannot unpack, from a host of unknown kind', false, undefined,
        'tivlon.wasm', null, { total: 9000, share: 1, unpack: false }],
];
for (const [name, canUnpack, asIs, file, encoding, counted] of requests) {
    test(`the program's file and its count: ${name}`, () => {
        assert.equal(firstRequest(canUnpack, asIs), file);
        assert.deepEqual(counting(file, encoding, sizes, canUnpack), counted);
    });
}

const glues = [
    // name, the program comes packed, the glue's file, its Content-Encoding, unpacked by the page
    ['a host that sends the program as it is: the packed copy, unpacked here', true, 'tivlon.js.gz', null, true],
    ['the packed copy named gzip-encoded: unpacked by the browser', true, 'tivlon.js.gz', 'gzip', false],
    ['a host that compresses: the file itself', false, 'tivlon.js', 'br', false],
];
for (const [name, packed, file, encoding, unpack] of glues) {
    test(`the glue's file: ${name}`, () => {
        assert.equal(glueRequest(packed), file);
        if (file.endsWith('.gz'))
            assert.equal(unpacksGlue(encoding), unpack);
    });
}

const packedParts = [
    ['whole', 'AQID/w==', 8, [1, 2, 3, 255]],
    ['its lines broken by a mail gateway', 'AQ\r\nID/w==\n', 8, [1, 2, 3, 255]],
];
for (const [name, text, length, bytes] of packedParts) {
    test(`a packed part of the single file: ${name}`, () => {
        assert.deepEqual([...base64Bytes(text, length)], bytes);
    });
}

const damagedParts = [
    ['cut short', 'AQID', 8],
    ['longer than it was made', 'AQID/w==AQID', 8],
    ['not base64', 'AQ*D/w==', 8],
];
for (const [name, text, length] of damagedParts) {
    test(`a packed part of the single file that is damaged: ${name}`, () => {
        assert.throws(() => base64Bytes(text, length));
    });
}

test('the single file\'s first script says the loader\'s line for a damaged file', () => {
    const guard = readFileSync(new URL('../single-guard.js', import.meta.url), 'utf8');
    const line = /message\.textContent = ('[^']*' \+\s*'[^']*');/.exec(guard)[1].replace(/' \+\s*'/, '');
    assert.equal(line.slice(1, -1), TEXT.damaged);
});
