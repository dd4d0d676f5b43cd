// The viewer: one picture with its permalink, and a gallery of thumbnails painted by a pool of engine
// workers. The address (#N or #N@WxH) is the source of truth for the picture shown: every way of choosing
// a picture sets it, and the hashchange that follows paints it, so back and forward just work.
import { pictureDigest } from './digest.js';
import { withTextChunks } from './png.js';
import { EnginePool } from './pool.js';

const catalogue = { width: 640, height: 480 };
const largestNumber = 32767;
const thumb = { width: 160, height: 120 }; // the contact sheet's default thumbnails
const pageSize = 48;

const $ = (id) => document.getElementById(id);
const canvas = $('picture');
const numberBox = $('number');
const sizeChoice = $('size-choice');
const sizeOther = $('size-other');
const message = $('message');

// ?workers=N sets the gallery's pool (for measuring); ?engine=portable asks for the build without SIMD.
const query = new URLSearchParams(location.search);
const workerCount = (() => {
    const asked = Number.parseInt(query.get('workers'), 10);
    return asked >= 1 && asked <= 64 ? asked : navigator.hardwareConcurrency || 4;
})();
const flavour = query.get('engine') === 'portable' ? 'portable' : undefined;
// The picture has a worker of its own, so that a gallery page in progress never holds it up.
const pictureEngine = new EnginePool(1, flavour);
const galleryEngines = new EnginePool(workerCount, flavour);

let facts = null; // what the engine says of itself
let shown = null; // { number, width, height } on the canvas
let wanted = null; // the latest picture asked for, which steps start from while it is painted
let paintCount = 0; // counts pictures asked for; answers to older ones are dropped

const sameSize = (a, b) => a.width === b.width && a.height === b.height;
const sizeText = ({ width, height }) => `${width}x${height}`;

// A whole number 0..32767 written with digits only, or null.
function parseNumber(text)
{
    const t = text.trim();
    if (!/^\d{1,5}$/.test(t))
        return null;
    const n = Number(t);
    return n <= largestNumber ? n : null;
}

function sizeMessage()
{
    const s = facts.sizes;
    return `A size is W x H with W in ${s.minWidth}..${s.maxWidth} and H in ${s.minHeight}..${s.maxHeight}.`;
}

// WxH inside the engine's supported range, or null.
function parseSize(text)
{
    const m = /^\s*(\d{1,5})\s*[xX×]\s*(\d{1,5})\s*$/.exec(text);
    if (!m)
        return null;
    const [width, height] = [Number(m[1]), Number(m[2])];
    const s = facts.sizes;
    const fits = width >= s.minWidth && width <= s.maxWidth && height >= s.minHeight && height <= s.maxHeight;
    return fits ? { width, height } : null;
}

function screenSize()
{
    const ratio = window.devicePixelRatio || 1;
    return { width: Math.round(screen.width * ratio), height: Math.round(screen.height * ratio) };
}

// The size the controls ask for, or null (the refusal already shown).
function chosenSize()
{
    if (sizeChoice.value === 'catalogue')
        return catalogue;
    const size = sizeChoice.value === 'screen' ? parseSize(sizeText(screenSize())) : parseSize(sizeOther.value);
    if (!size)
        refuse(sizeMessage());
    return size;
}

function permalink({ number, width, height })
{
    return sameSize({ width, height }, catalogue) ? `#${number}` : `#${number}@${width}x${height}`;
}

// The picture an address names: an empty address is picture 0; anything unreadable is an error message.
function parseAddress(hash)
{
    const m = /^#?([^@]*)(?:@(.*))?$/.exec(hash);
    if (!hash || hash === '#')
        return { number: 0, ...catalogue };
    const number = parseNumber(m[1]);
    if (number === null)
        return { error: facts.rangeMessage };
    if (m[2] === undefined)
        return { number, ...catalogue };
    const size = parseSize(m[2]);
    return size ? { number, ...size } : { error: sizeMessage() };
}

function refuse(text)
{
    message.textContent = text;
}

// Shows a picture by setting the address; the hashchange paints it.
function openPicture(picture)
{
    wanted = picture;
    const link = permalink(picture);
    if (location.hash === link)
        paint(picture);
    else
        location.hash = link;
}

function route()
{
    const picture = parseAddress(location.hash);
    if (picture.error)
        refuse(picture.error);
    else
        paint(picture);
}

function describe(summary)
{
    const land = facts.landKinds[summary & 3];
    const day = summary & 4, galaxy = summary & 8, planets = summary & 16, giant = summary & 32;
    const suns = summary >> 8;
    const parts = [
        `${land[0].toUpperCase()}${land.slice(1)} by ${day ? 'day' : 'night'}`,
        galaxy ? 'a galaxy' : 'no galaxy',
        planets ? (giant ? 'a giant body with moons' : 'a big planet with moons') : 'no planets',
        suns === 0 ? 'no sun' : suns === 1 ? 'one sun' : `${suns} suns`,
    ];
    return `${parts.join(', ')}.`;
}

async function paint(picture)
{
    const ticket = ++paintCount;
    wanted = picture;
    message.textContent = '';
    canvas.setAttribute('aria-busy', 'true');
    const answer = await pictureEngine.ask({ kind: 'render', ...picture });
    if (ticket !== paintCount)
        return;
    canvas.removeAttribute('aria-busy');
    if (!answer.ok) {
        refuse(`Picture ${picture.number} at ${picture.width} x ${picture.height} could not be painted: ` +
               'not enough memory.');
        return;
    }
    const { number, width, height } = picture;
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    context.putImageData(new ImageData(new Uint8ClampedArray(answer.pixels), width, height), 0, 0);
    const digest = pictureDigest(context.getImageData(0, 0, width, height).data, width, height);
    Object.assign(canvas.dataset, { number, size: sizeText(picture), digest, renderMs: answer.ms.toFixed(2) });
    canvas.setAttribute('aria-label', `Picture ${number} at ${width} x ${height}`);
    shown = picture;
    document.title = `Skyvale ${number}`;
    $('description').textContent = describe(answer.summary);
    $('digest').textContent = `${number} ${digest}`;
    $('save').disabled = false;
    numberBox.value = String(number);
    reflectSize(picture);
}

function reflectSize(size)
{
    if (sameSize(size, catalogue)) {
        sizeChoice.value = 'catalogue';
    } else if (sameSize(size, screenSize())) {
        sizeChoice.value = 'screen';
    } else {
        sizeChoice.value = 'other';
        sizeOther.value = sizeText(size);
    }
    sizeOther.hidden = sizeChoice.value !== 'other';
}

// The controls' picture: the box's number (or the shown one's neighbour) at the chosen size.
function openNumber(number)
{
    const size = chosenSize();
    if (size)
        openPicture({ number, ...size });
}

function step(delta)
{
    const from = wanted ? wanted.number : 0;
    openNumber((from + delta + largestNumber + 1) % (largestNumber + 1));
}

async function save()
{
    if (!shown)
        return;
    const { number, width, height } = shown;
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
    const png = withTextChunks(new Uint8Array(await blob.arrayBuffer()), {
        Title: `Skyvale ${number}`,
        Software: `Skyvale ${facts.version}`,
        Skyvale: `image=${number} size=${width}x${height}`,
    });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
    link.download = sameSize(shown, catalogue) ? `Skyvale${number}.png` : `Skyvale${number}-${width}x${height}.png`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// ---- The gallery ----

const filters = $('filters');
const galleryList = $('gallery');
const galleryStatus = $('gallery-status');
let summaries = null; // Int32Array of every picture's packed summary, made on first use of a filter
let pageStart = 0; // index into the current list of numbers
let pageCount = 0; // the latest page asked for

async function allSummaries()
{
    if (!summaries) {
        const total = largestNumber + 1;
        const slice = Math.ceil(total / galleryEngines.size);
        const parts = await Promise.all(Array.from({ length: galleryEngines.size }, (_, i) => {
            const first = i * slice;
            return galleryEngines.ask({ kind: 'summaries', first, last: Math.min(total, first + slice) - 1 });
        }));
        summaries = new Int32Array(total);
        parts.forEach((part, i) => summaries.set(part.summaries, i * slice));
    }
    return summaries;
}

// The filter form as a predicate over packed summaries, or null when nothing is asked.
function filterTest()
{
    const f = new FormData(filters);
    const checks = [];
    const flag = (name, bit) => {
        if (f.get(name) !== '')
            checks.push((s) => Boolean(s & bit) === (f.get(name) === '1'));
    };
    if (f.get('land') !== '')
        checks.push((s) => (s & 3) === Number(f.get('land')));
    flag('day', 4);
    flag('galaxy', 8);
    flag('planets', 16);
    if (f.get('giant'))
        checks.push((s) => Boolean(s & 32));
    if (f.get('suns') !== '')
        checks.push((s) => s >> 8 === Number(f.get('suns')));
    return checks.length ? (s) => checks.every((check) => check(s)) : null;
}

// The numbers the gallery pages through: from the From box on, those that pass the filters.
async function galleryNumbers()
{
    const from = parseNumber(filters.elements.from.value) ?? 0;
    const test = filterTest();
    if (!test)
        return { from, numbers: null, count: largestNumber + 1 - from };
    const all = await allSummaries();
    const numbers = [];
    for (let n = from; n <= largestNumber; ++n) {
        if (test(all[n]))
            numbers.push(n);
    }
    return { from, numbers, count: numbers.length };
}

function thumbnailItem(number)
{
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.setAttribute('aria-label', `Open picture ${number}`);
    const thumbnail = document.createElement('canvas');
    thumbnail.width = thumb.width;
    thumbnail.height = thumb.height;
    thumbnail.dataset.number = number;
    const label = document.createElement('span');
    label.textContent = number;
    button.append(thumbnail, label);
    button.addEventListener('click', () => {
        openNumber(number);
        $('picture-view').scrollIntoView();
        canvas.focus({ preventScroll: true });
    });
    item.append(button);
    return { item, thumbnail };
}

async function showPage()
{
    const ticket = ++pageCount;
    galleryEngines.clear();
    const start = performance.now();
    delete galleryList.dataset.complete;
    const { from, numbers, count } = await galleryNumbers();
    if (ticket !== pageCount)
        return;
    pageStart = Math.max(0, Math.min(pageStart, Math.max(0, count - 1)));
    const onPage = Array.from({ length: Math.min(pageSize, count - pageStart) },
                              (_, i) => (numbers ? numbers[pageStart + i] : from + pageStart + i));
    const cells = onPage.map(thumbnailItem);
    galleryList.replaceChildren(...cells.map((c) => c.item));
    const what = numbers ? `${count} matching pictures` : `${count} pictures from ${from}`;
    const range = onPage.length ? `, ${pageStart + 1}–${pageStart + onPage.length} shown` : '';
    galleryStatus.textContent = `${what}${range}`;
    $('page-previous').disabled = pageStart === 0;
    $('page-next').disabled = pageStart + pageSize >= count;
    await Promise.all(cells.map(async ({ thumbnail }) => {
        const answer = await galleryEngines.ask({ kind: 'thumbnail', number: Number(thumbnail.dataset.number),
                                                  ...thumb });
        if (!answer || ticket !== pageCount || !answer.ok)
            return;
        const context = thumbnail.getContext('2d');
        context.putImageData(new ImageData(new Uint8ClampedArray(answer.pixels), thumb.width, thumb.height), 0, 0);
        thumbnail.dataset.digest =
            pictureDigest(context.getImageData(0, 0, thumb.width, thumb.height).data, thumb.width, thumb.height);
    }));
    if (ticket !== pageCount)
        return;
    const ms = performance.now() - start;
    Object.assign(galleryList.dataset, { complete: 'true', ms: ms.toFixed(1), workers: galleryEngines.size });
    galleryStatus.textContent += ` (${onPage.length} thumbnails in ${Math.round(ms)} ms on ${galleryEngines.size} ` +
                                 'workers)';
}

// ---- Wiring ----

function wire()
{
    $('picture-form').addEventListener('submit', (event) => {
        event.preventDefault();
        const number = parseNumber(numberBox.value);
        if (number === null)
            refuse(facts.rangeMessage);
        else
            openNumber(number);
    });
    $('random').addEventListener('click', () => openNumber(Math.floor(Math.random() * (largestNumber + 1))));
    $('previous').addEventListener('click', () => step(-1));
    $('next').addEventListener('click', () => step(1));
    $('save').addEventListener('click', save);
    sizeChoice.addEventListener('change', () => {
        sizeOther.hidden = sizeChoice.value !== 'other';
        if (sizeChoice.value === 'other')
            sizeOther.focus();
        else if (shown)
            openNumber(shown.number);
    });
    document.addEventListener('keydown', (event) => {
        const typing = event.target.closest('input, select, textarea');
        if (typing || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey)
            return;
        if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
            event.preventDefault();
            step(event.key === 'ArrowLeft' ? -1 : 1);
        }
    });
    for (const button of document.querySelectorAll('[data-scroll]'))
        button.addEventListener('click', () => $(button.dataset.scroll).scrollIntoView());
    window.addEventListener('hashchange', route);

    filters.addEventListener('submit', (event) => event.preventDefault());
    filters.addEventListener('change', () => {
        pageStart = 0;
        showPage();
    });
    $('page-previous').addEventListener('click', () => {
        pageStart = Math.max(0, pageStart - pageSize);
        showPage();
    });
    $('page-next').addEventListener('click', () => {
        pageStart += pageSize;
        showPage();
    });
}

async function start()
{
    await pictureEngine.ready;
    facts = await pictureEngine.ask({ kind: 'facts' });
    document.documentElement.dataset.engine = facts.flavour;
    const landSelect = filters.elements.land;
    facts.landKinds.forEach((name, kind) => landSelect.add(new Option(name, String(kind))));
    const screenOption = sizeChoice.querySelector('option[value="screen"]');
    const here = screenSize();
    screenOption.textContent = `This screen (${here.width} x ${here.height})`;
    screenOption.disabled = !parseSize(sizeText(here));
    wire();
    route();
    await galleryEngines.ready;
    showPage();
}

start();
