// A picture as the renderer writes it: an 8-bit RGB PNG (no alpha), with its text chunks right after the
// header. Rows use the Sub filter, which suits the pictures' smooth skies; zlib comes from the browser's
// CompressionStream.

const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let k = 0; k < 8; ++k)
            c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        table[n] = c >>> 0;
    }
    return table;
})();

function crc32(bytes)
{
    let c = 0xffffffff;
    for (const b of bytes)
        c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

// Length, type, data and the CRC of type and data.
function chunk(type, data)
{
    const out = new Uint8Array(data.length + 12);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    out.set(new TextEncoder().encode(type), 4);
    out.set(data, 8);
    view.setUint32(data.length + 8, crc32(out.subarray(4, data.length + 8)));
    return out;
}

// keyword, a zero byte, the text: ASCII only, so UTF-8 is Latin-1.
const textChunk = (keyword, text) => chunk('tEXt', new TextEncoder().encode(`${keyword}\0${text}`));

// Opaque RGBA rows into filtered RGB scanlines: each byte less the same channel of the pixel to its left.
function scanlines(rgba, width, height)
{
    const line = width * 3 + 1;
    const out = new Uint8Array(line * height);
    for (let y = 0; y < height; ++y) {
        let o = y * line;
        out[o++] = 1; // Sub
        let i = y * width * 4;
        let r = 0, g = 0, b = 0;
        for (let x = 0; x < width; ++x, i += 4) {
            out[o++] = rgba[i] - r;
            out[o++] = rgba[i + 1] - g;
            out[o++] = rgba[i + 2] - b;
            [r, g, b] = [rgba[i], rgba[i + 1], rgba[i + 2]];
        }
    }
    return out;
}

export async function rgbPng(rgba, width, height, texts)
{
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, width);
    view.setUint32(4, height);
    header.set([8, 2, 0, 0, 0], 8); // 8 bits, truecolour, deflate, adaptive filtering, no interlace
    const zlib = new Blob([scanlines(rgba, width, height)]).stream().pipeThrough(new CompressionStream('deflate'));
    const data = new Uint8Array(await new Response(zlib).arrayBuffer());
    const parts = [
        new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]),
        chunk('IHDR', header),
        ...Object.entries(texts).map(([keyword, text]) => textChunk(keyword, text)),
        chunk('IDAT', data),
        chunk('IEND', new Uint8Array(0)),
    ];
    return new Blob(parts, { type: 'image/png' });
}
