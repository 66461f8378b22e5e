// Reads the PNG files the browsers' screenshots are, into plain RGBA
// pixels: 8 bits a channel, colour type 2 or 6, not interlaced; and writes
// RGBA pixels as a PNG.

import { deflateSync, inflateSync } from 'node:zlib';

export function decodePng(buffer) {
    const signature = '89504e470d0a1a0a';
    if (buffer.subarray(0, 8).toString('hex') !== signature)
        throw new Error('not a PNG');
    let width = 0, height = 0, colorType = 0;
    const data = [];
    for (let at = 8; at < buffer.length;) {
        const length = buffer.readUInt32BE(at);
        const type = buffer.toString('latin1', at + 4, at + 8);
        const chunk = buffer.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = chunk.readUInt32BE(0);
            height = chunk.readUInt32BE(4);
            colorType = chunk[9];
            if (chunk[8] !== 8 || (colorType !== 2 && colorType !== 6) || chunk[12] !== 0)
                throw new Error(`PNG form not read here: depth ${chunk[8]}, colour type ${colorType}, interlace ${chunk[12]}`);
        } else if (type === 'IDAT') {
            data.push(chunk);
        }
        at += 12 + length;
    }
    const channels = colorType === 6 ? 4 : 3;
    const stride = width * channels;
    const raw = inflateSync(Buffer.concat(data));
    const rgba = Buffer.alloc(width * height * 4);
    let previous = Buffer.alloc(stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
        for (let i = 0; i < stride; ++i) {
            const left = i >= channels ? row[i - channels] : 0;
            const up = previous[i];
            const upLeft = i >= channels ? previous[i - channels] : 0;
            let add = 0;
            if (filter === 1) add = left;
            else if (filter === 2) add = up;
            else if (filter === 3) add = (left + up) >> 1;
            else if (filter === 4) {
                const p = left + up - upLeft;
                const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
                add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            }
            row[i] = (row[i] + add) & 0xff;
        }
        for (let x = 0; x < width; ++x) {
            const o = (y * width + x) * 4;
            rgba[o] = row[x * channels];
            rgba[o + 1] = row[x * channels + 1];
            rgba[o + 2] = row[x * channels + 2];
            rgba[o + 3] = channels === 4 ? row[x * channels + 3] : 255;
        }
        previous = row;
    }
    return new Picture(width, height, rgba);
}

export class Picture {
    constructor(width, height, rgba) {
        this.width = width;
        this.height = height;
        this.rgba = rgba;
    }

    // The pixel as 0xRRGGBB.
    rgb(x, y) {
        const o = (y * this.width + x) * 4;
        return (this.rgba[o] << 16) | (this.rgba[o + 1] << 8) | this.rgba[o + 2];
    }
}

const CRC = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k)
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});

function chunk(type, data) {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    let crc = 0xffffffff;
    for (const b of Buffer.concat([head.subarray(4), data]))
        crc = CRC[(crc ^ b) & 0xff] ^ (crc >>> 8);
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE((crc ^ 0xffffffff) >>> 0, 0);
    return Buffer.concat([head, data, tail]);
}

export function encodePng(width, height, rgba) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8;
    header[9] = 6;
    const raw = Buffer.alloc(height * (width * 4 + 1));
    for (let y = 0; y < height; ++y)
        rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
    return Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', header),
        chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}
