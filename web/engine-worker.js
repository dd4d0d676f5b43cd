// One engine instance in a worker: paints pictures and thumbnails and describes pictures on request, so
// the page stays responsive. Every request carries an id that its answer repeats.
import createSkyvale from './skyvale_engine.js';

const engine = await createSkyvale();

// `bytes` RGBA bytes at `pointer`, copied out of the engine's memory (which may move when it grows).
function copyOut(pointer, bytes)
{
    return engine.HEAPU8.slice(pointer, pointer + bytes).buffer;
}

const handlers = {
    render({ number, width, height }) {
        const start = performance.now();
        const pointer = engine._skyvale_render(number, width, height);
        const ms = performance.now() - start;
        if (!pointer)
            return { ok: false };
        const pixels = copyOut(pointer, width * height * 4);
        return { ok: true, pixels, ms, summary: engine._skyvale_summary(number, width, height), transfer: [pixels] };
    },
    thumbnail({ number, width, height }) {
        const pointer = engine._skyvale_thumbnail(number, width, height);
        if (!pointer)
            return { ok: false };
        const pixels = copyOut(pointer, width * height * 4);
        return { ok: true, pixels, transfer: [pixels] };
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
