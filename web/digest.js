// The picture digest as the renderer prints it, from a canvas's RGBA pixels: FNV-1a 64 over the rows as
// the engine keeps them (top row first, blue-green-red, each row zero-padded to a multiple of 4 bytes).
// The 64-bit state is two 32-bit halves, which keeps it to plain number arithmetic.

// One byte into the state [hi, lo]: xor, then multiply by 2^40 + 0x1b3 modulo 2^64.
function step(state, byte)
{
    const lo = (state[1] ^ byte) >>> 0;
    const low = lo * 0x1b3; // below 2^41: exact in a double
    state[0] = (Math.imul(state[0], 0x1b3) + Math.floor(low / 0x100000000) + (lo << 8)) >>> 0;
    state[1] = low >>> 0;
}

export function pictureDigest(rgba, width, height)
{
    const state = [0xcbf29ce4, 0x84222325];
    const padding = (4 - ((width * 3) % 4)) % 4;
    for (let y = 0; y < height; ++y) {
        let i = y * width * 4;
        for (let x = 0; x < width; ++x, i += 4) {
            step(state, rgba[i + 2]);
            step(state, rgba[i + 1]);
            step(state, rgba[i]);
        }
        for (let p = 0; p < padding; ++p)
            step(state, 0);
    }
    return state[0].toString(16).padStart(8, '0') + state[1].toString(16).padStart(8, '0');
}
