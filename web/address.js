// What the address holds: the picture after the hash (#N, or #N@WxH at another size), and the gallery's
// collection, filters and page in the query, so that a picture or a gallery can be bookmarked and shared.

export const catalogue = { width: 640, height: 480 };
export const largestNumber = 32767;

export const sameSize = (a, b) => a.width === b.width && a.height === b.height;
export const sizeText = ({ width, height }) => `${width}x${height}`;

// A whole number 0..32767 written with digits only, or null.
export function parseNumber(text)
{
    const t = text.trim();
    if (!/^\d{1,5}$/.test(t))
        return null;
    const n = Number(t);
    return n <= largestNumber ? n : null;
}

// WxH inside the engine's limits, or null.
export function parseSize(text, limits)
{
    const m = /^\s*(\d{1,5})\s*[xX×]\s*(\d{1,5})\s*$/.exec(text);
    if (!m)
        return null;
    const [width, height] = [Number(m[1]), Number(m[2])];
    const fits = width >= limits.minWidth && width <= limits.maxWidth && height >= limits.minHeight &&
                 height <= limits.maxHeight;
    return fits ? { width, height } : null;
}

// Percent escapes decoded; a text that is not valid UTF-8 once decoded is kept as written (and then refused).
export function decoded(text)
{
    try {
        return decodeURIComponent(text);
    } catch {
        return text;
    }
}

export function permalink({ number, width, height })
{
    return sameSize({ width, height }, catalogue) ? `#${number}` : `#${number}@${width}x${height}`;
}

// The picture a hash names: { number, width, height }, { empty: true } for no hash, or { error, field }
// with field 'number' or 'size'.
export function parsePicture(hash, limits)
{
    if (!hash || hash === '#')
        return { empty: true };
    const m = /^#?([^@]*)(?:@(.*))?$/.exec(hash);
    const number = parseNumber(decoded(m[1]));
    if (number === null)
        return { error: 'number', text: m[1] };
    if (m[2] === undefined)
        return { number, ...catalogue };
    const size = parseSize(decoded(m[2]), limits);
    return size ? { number, ...size } : { error: 'size', text: m[2] };
}

// The gallery's state in the query, with every value checked; what is not understood is left out.
export const filterNames = ['land', 'time', 'galaxy', 'planets', 'giant', 'suns'];
const allowed = {
    time: ['day', 'night'],
    galaxy: ['yes', 'no'],
    planets: ['yes', 'no'],
    giant: ['yes'],
    suns: ['0', '1', '2'],
};

export function readGallery(search, landKinds)
{
    const q = new URLSearchParams(search);
    const filters = {};
    for (const name of filterNames) {
        const value = q.get(name);
        const ok = name === 'land' ? landKinds.includes(value) : allowed[name].includes(value);
        if (ok)
            filters[name] = value;
    }
    const collection = ['favourites', 'recent'].includes(q.get('collection')) ? q.get('collection') : 'all';
    const from = parseNumber(q.get('from') ?? '') ?? 0;
    const page = Math.max(1, Math.min(999, Number.parseInt(q.get('page'), 10) || 1));
    return { collection, filters, from, page };
}

// The query for a gallery state, keeping the parameters that are not the gallery's (workers, engine).
export function writeGallery(search, { collection, filters, from, page })
{
    const q = new URLSearchParams(search);
    for (const name of [...filterNames, 'collection', 'from', 'page'])
        q.delete(name);
    if (collection !== 'all')
        q.set('collection', collection);
    for (const name of filterNames) {
        if (filters[name])
            q.set(name, filters[name]);
    }
    if (from)
        q.set('from', String(from));
    if (page > 1)
        q.set('page', String(page));
    const text = q.toString();
    return text ? `?${text}` : '';
}

// The local date, for the picture of the day.
export function localDate(date = new Date())
{
    return { year: date.getFullYear(), month: date.getMonth() + 1, day: date.getDate() };
}
