// Text chunks for the canvas's PNG, so that a saved picture says what the renderer's PNG says.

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

export function crc32(bytes)
{
    let c = 0xffffffff;
    for (const b of bytes)
        c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

// One tEXt chunk: length, type, keyword, a zero byte, the text (Latin-1), and the CRC of type and data.
function textChunk(keyword, text)
{
    const data = new TextEncoder().encode(`tEXt${keyword}\0${text}`); // ASCII only, so UTF-8 is Latin-1
    const chunk = new Uint8Array(data.length + 8);
    const view = new DataView(chunk.buffer);
    view.setUint32(0, data.length - 4);
    chunk.set(data, 4);
    view.setUint32(data.length + 4, crc32(data));
    return chunk;
}

// The PNG with the text chunks placed right after its header chunk (IHDR, always first and 25 bytes long
// with the signature's 8 before it).
export function withTextChunks(png, texts)
{
    const headerEnd = 8 + 25;
    const chunks = Object.entries(texts).map(([keyword, text]) => textChunk(keyword, text));
    const out = new Uint8Array(png.length + chunks.reduce((sum, c) => sum + c.length, 0));
    out.set(png.subarray(0, headerEnd), 0);
    let at = headerEnd;
    for (const c of chunks) {
        out.set(c, at);
        at += c.length;
    }
    out.set(png.subarray(headerEnd), at);
    return out;
}
