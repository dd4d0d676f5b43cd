// Fuzzes the viewer's address parser (web/address.js) with generated addresses and queries: a fixed seed and
// a fixed number of rounds, so that a run is repeatable. Checks that nothing throws, that whatever is
// accepted lies within 0..32767 and the engine's sizes, and that it comes back the same through the
// permalink and gallery query builders. A fault prints the input and exits 1.
// Usage: node tests/fuzz/address_fuzz.mjs [--rounds N] [--seed N]
import assert from 'node:assert/strict';
import { parseArgs } from 'node:util';
import { catalogue, largestNumber, parseNumber, parsePicture, parseSize, permalink, readGallery,
         writeGallery } from '../../web/address.js';

const { values } = parseArgs({ options: { rounds: { type: 'string', default: '200000' },
                                          seed: { type: 'string', default: '27' } } });
const rounds = Number(values.rounds);
const seed = Number(values.seed);
if (!Number.isInteger(rounds) || rounds < 1 || !Number.isInteger(seed)) {
    console.error('address_fuzz: --rounds and --seed take whole numbers');
    process.exit(2);
}

// The engine's limits, as its facts give them.
const limits = { minWidth: 320, maxWidth: 7680, minHeight: 240, maxHeight: 4320 };
const landKinds = ['hills', 'terrain', 'craters', 'lake'];

// A small, seeded generator (mulberry32).
let state = seed >>> 0;
function random()
{
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const below = (n) => Math.floor(random() * n);
const pick = (list) => list[below(list.length)];

// Pieces an address is made of, and ones that look like them.
const pieces = ['#', '@', 'x', 'X', '×', '%C3%97', '%', '%2', '%E0%A4', '%40', '%23', '%31', ' ', '%20', '\u00a0', '\t',
                '-', '+', '.', 'e', '0x', '٣', '１', '\ud800', '?', '&', '=', 'from', 'page', 'collection', 'land'];
const numberText = () => pick([String(below(largestNumber + 1)), String(below(100000)), String(below(10)),
                               '0'.repeat(below(8)) + String(below(40000)), String(2 ** below(64)),
                               String(limits.minWidth - 1 + below(3)), String(limits.maxWidth - 1 + below(3)),
                               String(limits.maxHeight - 1 + below(3))]);

function text()
{
    let t = '';
    for (let k = below(12); k >= 0; --k)
        t += below(2) ? numberText() : pick(pieces);
    return t;
}

// Mostly near-valid hashes (#N@WxH with one thing wrong), some of pure noise.
function hash()
{
    const shapes = [
        () => `#${numberText()}`,
        () => `#${numberText()}@${numberText()}${pick(['x', 'X', '×', '%C3%97', ' x '])}${numberText()}`,
        () => `#${text()}`,
        () => `#${numberText()}@${text()}`,
        () => text(),
    ];
    return pick(shapes)();
}

function query()
{
    const names = ['from', 'page', 'collection', 'time', 'galaxy', 'planets', 'giant', 'suns', 'land', 'workers'];
    const values = ['day', 'night', 'yes', 'no', '0', '1', '2', 'favourites', 'recent', ...landKinds];
    let q = pick(['?', '', '?&']);
    for (let k = below(6); k >= 0; --k)
        q += `${pick(names)}=${below(2) ? pick(values) : text()}${pick(['&', '&&', ''])}`;
    return q;
}

const fitsSize = ({ width, height }) => Number.isInteger(width) && Number.isInteger(height) &&
                                        width >= limits.minWidth && width <= limits.maxWidth &&
                                        height >= limits.minHeight && height <= limits.maxHeight;
const isNumber = (n) => Number.isInteger(n) && n >= 0 && n <= largestNumber;

function checkPicture(input)
{
    const picture = parsePicture(input, limits);
    if (picture.empty)
        return assert.ok(!input || input === '#', 'only no hash is empty');
    if (picture.error) {
        assert.ok(['number', 'size'].includes(picture.error), `error field ${picture.error}`);
        return assert.equal(typeof picture.text, 'string');
    }
    assert.deepEqual(Object.keys(picture).sort(), ['height', 'number', 'width']);
    assert.ok(isNumber(picture.number), `number ${picture.number}`);
    assert.ok(fitsSize(picture), `size ${picture.width}x${picture.height}`);
    const link = permalink(picture);
    assert.match(link, /^#\d{1,5}(@\d{3,4}x\d{3,4})?$/);
    assert.deepEqual(parsePicture(link, limits), picture, `round trip through ${link}`);
    if (!link.includes('@'))
        assert.ok(picture.width === catalogue.width && picture.height === catalogue.height);
}

function checkPieces(input)
{
    const n = parseNumber(input);
    if (n !== null) {
        assert.ok(isNumber(n), `number ${n}`);
        assert.equal(parseNumber(String(n)), n);
    }
    const size = parseSize(input, limits);
    if (size !== null) {
        assert.ok(fitsSize(size), `size ${size.width}x${size.height}`);
        assert.deepEqual(parseSize(`${size.width}x${size.height}`, limits), size);
    }
}

function checkGallery(input)
{
    const gallery = readGallery(input, landKinds);
    assert.ok(['all', 'favourites', 'recent'].includes(gallery.collection));
    assert.ok(isNumber(gallery.from), `from ${gallery.from}`);
    assert.ok(Number.isInteger(gallery.page) && gallery.page >= 1 && gallery.page <= 999, `page ${gallery.page}`);
    const written = writeGallery(input, gallery);
    assert.deepEqual(readGallery(written, landKinds), gallery, `round trip through ${written}`);
}

const start = performance.now();
for (let round = 0; round < rounds; ++round) {
    const kind = round % 3;
    const input = kind === 0 ? hash() : kind === 1 ? text() : query();
    try {
        if (kind === 0)
            checkPicture(input);
        else if (kind === 1)
            checkPieces(input);
        else
            checkGallery(input);
    } catch (error) {
        console.error(`address_fuzz: round ${round} (seed ${seed}) fails on ${JSON.stringify(input)}:\n  ${error.message}`);
        process.exit(1);
    }
}
console.log(`-- address parser: ${rounds} inputs, seed ${seed}, no fault (${((performance.now() - start) / 1000).toFixed(1)} s)`);
