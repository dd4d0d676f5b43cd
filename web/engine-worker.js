// One engine instance in a worker: paints pictures and thumbnails and describes pictures on request, so
// the page stays responsive. Every request carries an id that its answer repeats.

// The smallest module with a 128-bit vector instruction: it validates only where WebAssembly SIMD runs.
const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65,
                                  0, 253, 15, 253, 98, 11]);
// The SIMD build where the browser has SIMD (both paint the same bytes); ?engine=portable asks for the other.
const flavour = new URLSearchParams(self.location.search).get('engine') !== 'portable' &&
                WebAssembly.validate(simdProbe) ? 'simd' : 'portable';
const { default: createSkyvale } =
    await import(flavour === 'simd' ? './skyvale_engine_simd.js' : './skyvale_engine.js');
// A missing or broken .wasm: the page is told why, rather than waiting for an engine that never comes.
const engine = await createSkyvale().catch((error) => {
    self.postMessage({ failed: String(error?.message ?? error) });
    throw error;
});

// `bytes` RGBA bytes at `pointer`, copied out of the engine's memory (which may move when it grows).
function copyOut(pointer, bytes)
{
    return engine.HEAPU8.slice(pointer, pointer + bytes).buffer;
}

const digest = () => engine.UTF8ToString(engine._skyvale_digest());

const handlers = {
    render({ number, width, height }) {
        const start = performance.now();
        const pointer = engine._skyvale_render(number, width, height);
        const ms = performance.now() - start;
        if (!pointer)
            return { ok: false };
        const pixels = copyOut(pointer, width * height * 4);
        return { ok: true, pixels, ms, digest: digest(), summary: engine._skyvale_summary(number, width, height),
                 recipe: engine.UTF8ToString(engine._skyvale_recipe(number, width, height)), transfer: [pixels] };
    },
    thumbnail({ number, width, height }) {
        const pointer = engine._skyvale_thumbnail(number, width, height);
        if (!pointer)
            return { ok: false };
        const pixels = copyOut(pointer, width * height * 4);
        return { ok: true, pixels, digest: digest(), summary: engine._skyvale_summary(number, 640, 480),
                 transfer: [pixels] };
    },
    pictureOfTheDay({ year, month, day }) {
        return { ok: true, number: engine._skyvale_picture_of_the_day(year, month, day) };
    },
    summaries({ first, last }) {
        const summaries = new Int32Array(last - first + 1);
        for (let n = first; n <= last; ++n)
            summaries[n - first] = engine._skyvale_summary(n, 640, 480);
        return { ok: true, summaries, transfer: [summaries.buffer] };
    },
    facts() {
        const landKinds = [];
        for (let kind = 0; engine._skyvale_land_kind_name(kind); ++kind)
            landKinds.push(engine.UTF8ToString(engine._skyvale_land_kind_name(kind)));
        const [minWidth, maxWidth, minHeight, maxHeight] = [0, 1, 2, 3].map((i) => engine._skyvale_size_limit(i));
        return {
            ok: true,
            flavour,
            landKinds,
            rangeMessage: engine.UTF8ToString(engine._skyvale_range_message()),
            version: engine.UTF8ToString(engine._skyvale_version()),
            sizes: { minWidth, maxWidth, minHeight, maxHeight },
        };
    },
};

self.onmessage = ({ data }) => {
    const { transfer = [], ...answer } = handlers[data.kind](data);
    self.postMessage({ id: data.id, ...answer }, transfer);
};
self.postMessage({ ready: true });
