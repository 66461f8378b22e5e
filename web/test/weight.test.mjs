// The program's weight as a student's browser downloads it: tivlon.wasm as
// it is, and as a host sends it packed, each within its limit. The packed
// files are the program itself, packed: what the host sends unpacks to
// the very bytes of tivlon.wasm. The single file, the program inside it,
// within its own.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import { SITE } from './support/session.mjs';

const wasm = readFileSync(path.join(SITE, 'tivlon.wasm'));

const forms = [
    { name: 'brotli', file: 'tivlon.wasm.br', unpack: brotliDecompressSync, limit: 2.5e6 },
    { name: 'gzip', file: 'tivlon.wasm.gz', unpack: gunzipSync, limit: 3.5e6 },
    { name: 'as it is', file: 'tivlon.wasm', unpack: (b) => b, limit: 9e6 },
];

test('tivlon.wasm within its weight, brotli, gzip and as it is', () => {
    for (const form of forms) {
        const bytes = readFileSync(path.join(SITE, form.file));
        console.log(`tivlon.wasm ${form.name}: ${bytes.length} bytes, limit ${form.limit}`);
        assert.ok(form.unpack(bytes).equals(wasm), `${form.file} does not unpack to tivlon.wasm`);
        assert.ok(bytes.length <= form.limit, `tivlon.wasm ${form.name} is ${bytes.length} bytes, over ${form.limit}`);
    }
});

test('the single file within its weight, holding the very program packed', () => {
    const single = readFileSync(path.join(SITE, 'tivlon.html'), 'latin1');
    console.log(`tivlon.html: ${single.length} bytes, limit 4500000`);
    assert.ok(single.length <= 4.5e6, `tivlon.html is ${single.length} bytes, over 4500000`);
    const part = /<script type="application\/octet-stream" id="tivlon-program" data-length="(\d+)">([^<]*)<\/script>/.exec(single);
    assert.ok(part, 'tivlon.html holds no program');
    assert.equal(part[2].length, Number(part[1]));
    assert.ok(gunzipSync(Buffer.from(part[2], 'base64')).equals(wasm), 'the program in tivlon.html is not tivlon.wasm');
});
