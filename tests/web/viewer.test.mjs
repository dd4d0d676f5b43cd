// The browser viewer in headless Chromium, against the native renderer: the pictures, thumbnails and
// saved PNGs the page makes must be the renderer's bytes. Run by scripts/web-tests, which builds the
// site and passes SKYVALE_SITE (the site folder) and SKYVALE_RENDERER (the native skyvale).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { crc32, inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.env.SKYVALE_SITE;
const renderer = process.env.SKYVALE_RENDERER;
// Written by every run into the build folder (SKYVALE_SCREENSHOTS); the README's copies
// in docs/ are taken from such a run, so that a test run leaves the tree as it was.
const screenshots = process.env.SKYVALE_SCREENSHOTS || join(here, '..', '..', 'build', 'web-screenshots');
const rangeMessage = 'Image number must be in the range of [0,32767].';
const scratch = mkdtempSync(join(tmpdir(), 'skyvale-web-'));

const native = (...args) => execFileSync(renderer, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
const nativeDigest = (n, size) => native('hash', String(n), ...(size ? ['--size', size] : [])).trim();
const findNumbers = (...filters) => native('find', ...filters).trim().split('\n').filter(Boolean).map(Number);

// The test's own FNV-1a 64 over RGBA pixels taken as blue-green-red rows padded to 4 bytes, in BigInt so
// that it shares nothing with the page's digest. Also sent into the page as source.
function fnvOfRgba(rgba, width, height)
{
    let h = 0xcbf29ce484222325n;
    const mask = 0xffffffffffffffffn;
    const eat = (b) => {
        h = ((h ^ BigInt(b)) * 0x100000001b3n) & mask;
    };
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            const i = (y * width + x) * 4;
            eat(rgba[i + 2]);
            eat(rgba[i + 1]);
            eat(rgba[i]);
        }
        for (let p = (width * 3) % 4 ? 4 - ((width * 3) % 4) : 0; p > 0; --p)
            eat(0);
    }
    return h.toString(16).padStart(16, '0');
}

// The digest of a canvas's pixels, read back in the page with getImageData.
function canvasDigest(page, selector)
{
    return page.evaluate((selector, source) => {
        const fnv = new Function(`return ${source}`)();
        const c = document.querySelector(selector);
        return fnv(c.getContext('2d').getImageData(0, 0, c.width, c.height).data, c.width, c.height);
    }, selector, fnvOfRgba.toString());
}

let server, base, browser;

async function startServer()
{
    server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site],
                   { stdio: ['ignore', 'pipe', 'ignore'] });
    const port = await new Promise((resolve, reject) => {
        let seen = '';
        server.stdout.on('data', (chunk) => {
            seen += chunk;
            const m = /port (\d+)/.exec(seen);
            if (m)
                resolve(m[1]);
        });
        server.on('exit', () => reject(new Error('the web server did not start')));
    });
    base = `http://127.0.0.1:${port}/`;
}

before(async () => {
    assert.ok(site && existsSync(join(site, 'index.html')), 'SKYVALE_SITE must name the built site');
    assert.ok(renderer && existsSync(renderer), 'SKYVALE_RENDERER must name the native skyvale');
    await startServer();
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync'];
    if (process.getuid?.() === 0)
        args.push('--no-sandbox');
    browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
        headless: true,
        args,
        userDataDir: join(scratch, 'profile'),
    });
});

after(async () => {
    await browser?.close();
    server?.kill();
    rmSync(scratch, { recursive: true, force: true });
});

async function openViewer(hash = '', { query = '', viewport = { width: 1280, height: 900 } } = {})
{
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.errors = errors;
    await page.setViewport(viewport);
    await page.goto(`${base}${query}${hash}`);
    return page;
}

// Waits until the canvas shows picture n at size (WxH).
function shown(page, n, size = '640x480')
{
    return page.waitForFunction((n, size) => {
        const c = document.getElementById('picture');
        return c.dataset.number === String(n) && c.dataset.size === size && c.getAttribute('aria-busy') === null;
    }, { timeout: 20000 }, n, size);
}

const pictureState = (page) => page.evaluate(() => ({
    ...document.getElementById('picture').dataset,
    hash: location.hash,
    message: document.getElementById('message').textContent,
    digestText: document.getElementById('digest').textContent,
}));

async function typeNumber(page, text)
{
    await page.$eval('#number', (box) => {
        box.value = '';
    });
    await page.type('#number', text);
    await page.keyboard.press('Enter');
}

// Pictures first..last at 640 x 480 from a worker of the given engine build, one after another: which
// build it loaded, the lines 'N digest', and the engine's milliseconds for each.
function fromWorker(page, flavour, first, last)
{
    return page.evaluate(async (flavour, first, last) => {
        const { pictureDigest } = await import('./digest.js');
        const worker = new Worker(`./engine-worker.js?engine=${flavour}`, { type: 'module' });
        const lines = [], ms = [];
        let loaded;
        await new Promise((resolve) => {
            worker.onmessage = ({ data }) => {
                if (data.ready) {
                    worker.postMessage({ id: -1, kind: 'facts' });
                    for (let n = first; n <= last; ++n)
                        worker.postMessage({ id: n, kind: 'render', number: n, width: 640, height: 480 });
                } else if (data.id < 0) {
                    loaded = data.flavour;
                } else {
                    lines.push(`${data.id} ${pictureDigest(new Uint8Array(data.pixels), 640, 480)}`);
                    ms.push(data.ms);
                    if (data.id === last)
                        resolve();
                }
            };
        });
        worker.terminate();
        return { loaded, lines, ms };
    }, flavour, first, last);
}

describe('pictures are the renderer\'s bytes', () => {
    test('a table of numbers at 640 x 480, drawn from the box, and one other size from the address', async () => {
        const lake = findNumbers('--land', 'lake', '--day')[0];
        const craters = findNumbers('--land', 'craters', '--night')[0];
        const giant = findNumbers('--giant', '--suns', '2')[0];
        const table = [0, 1, 2, 1000, 12345, 32767, lake, craters, giant];
        const page = await openViewer('#0');
        await shown(page, 0);
        for (const n of table) {
            await typeNumber(page, String(n));
            await shown(page, n);
            const expected = nativeDigest(n);
            assert.equal(`${n} ${await canvasDigest(page, '#picture')}`, expected, `picture ${n}`);
            const state = await pictureState(page);
            assert.equal(state.digestText, expected, 'the digest shown is the renderer\'s line');
            assert.equal(`${n} ${state.digest}`, expected, 'data-digest');
            assert.equal(state.hash, `#${n}`);
        }
        // 1366 pixels make rows of 4098 bytes: the padding is in the digest.
        await page.evaluate(() => {
            location.hash = '#12345@1366x768';
        });
        await shown(page, 12345, '1366x768');
        assert.equal(`12345 ${await canvasDigest(page, '#picture')}`, nativeDigest(12345, '1366x768'));
        assert.deepEqual(page.errors, []);
        await page.close();
    });

    // Both builds of the engine, each on its own: the page picks the SIMD one where it can.
    for (const flavour of ['simd', 'portable']) {
        test(`the first 400 pictures from the ${flavour} engine in a worker digest as the renderer's`, async () => {
            const page = await openViewer('#0');
            await shown(page, 0);
            assert.equal(await page.evaluate(() => document.documentElement.dataset.engine), 'simd',
                         'Chromium runs the SIMD build');
            const { loaded, lines } = await fromWorker(page, flavour, 0, 399);
            assert.equal(loaded, flavour);
            assert.equal(lines.join('\n'), native('hash', '0-399').trim());
            await page.close();
        });
    }
});

describe('permalinks and refusals', () => {
    test('#N and #N@WxH open that picture; back and forward move between pictures', async () => {
        const page = await openViewer('#4242');
        await shown(page, 4242);
        assert.equal(`4242 ${await canvasDigest(page, '#picture')}`, nativeDigest(4242));
        await page.goto(`${base}#4242@800x600`);
        await shown(page, 4242, '800x600');
        assert.equal(`4242 ${await canvasDigest(page, '#picture')}`, nativeDigest(4242, '800x600'));
        await page.click('#next');
        await shown(page, 4243, '800x600');
        assert.equal((await pictureState(page)).hash, '#4243@800x600');
        await page.goBack();
        await shown(page, 4242, '800x600');
        await page.goForward();
        await shown(page, 4243, '800x600');
        await page.close();
    });

    test('a bad number in the box or the address is refused with the message, and nothing else changes', async () => {
        const page = await openViewer('#100');
        await shown(page, 100);
        const before = await pictureState(page);
        for (const bad of ['32768', '-1', '1.5', 'abc', '', '99999', '0x10']) {
            await typeNumber(page, bad);
            const state = await pictureState(page);
            assert.equal(state.message, rangeMessage, `box '${bad}'`);
            assert.deepEqual({ ...state, message: '' }, { ...before, message: '' }, `box '${bad}' changed the page`);
        }
        for (const bad of ['#32768', '#-3', '#abc', '#12x', '#5@100x100']) {
            await page.evaluate((bad) => {
                location.hash = bad;
            }, bad);
            await page.waitForFunction((bad) => location.hash === bad && document.getElementById('message').textContent,
                                       {}, bad);
            const state = await pictureState(page);
            if (bad.includes('@'))
                assert.match(state.message, /320\.\.7680.*240\.\.4320/, 'a bad size names the range');
            else
                assert.equal(state.message, rangeMessage, `address '${bad}'`);
            assert.equal(state.number, before.number);
            assert.equal(state.digest, before.digest);
        }
        // A link that is bad from the start paints nothing.
        const fresh = await openViewer('#40000');
        await fresh.waitForFunction((m) => document.getElementById('message').textContent === m, {}, rangeMessage);
        assert.equal(await fresh.$eval('#picture', (c) => c.dataset.number), undefined);
        await fresh.close();
        await page.close();
    });

    test('the keyboard alone: arrows step, Tab reaches a thumbnail and Enter opens it', async () => {
        const page = await openViewer('#500');
        await shown(page, 500);
        await page.focus('#picture');
        await page.keyboard.press('ArrowRight');
        await shown(page, 501);
        await page.keyboard.press('ArrowLeft');
        await page.keyboard.press('ArrowLeft');
        await shown(page, 499);
        await page.waitForSelector('#gallery[data-complete]');
        await page.focus('#page-next');
        await page.keyboard.press('Tab');
        await page.keyboard.press('Tab');
        const focused = await page.evaluate(() => document.activeElement.querySelector('canvas')?.dataset.number);
        assert.equal(focused, '1', 'two tabs after Next page reach the second thumbnail');
        await page.keyboard.press('Enter');
        await shown(page, 1);
        await page.close();
    });

    test('a phone-sized screen needs no sideways scrolling', async () => {
        const page = await openViewer('#7', { viewport: { width: 390, height: 844, deviceScaleFactor: 3 } });
        await shown(page, 7);
        await page.waitForSelector('#gallery[data-complete]');
        const width = await page.evaluate(() => document.documentElement.scrollWidth);
        assert.ok(width <= 390, `the page is ${width} pixels wide`);
        await page.close();
    });
});

// ---- Saving ----

function pngChunks(bytes)
{
    assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], 'PNG signature');
    const chunks = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString('latin1', at + 4, at + 8);
        const data = bytes.subarray(at + 8, at + 8 + length);
        assert.equal(bytes.readUInt32BE(at + 8 + length), crc32(bytes.subarray(at + 4, at + 8 + length)),
                     `CRC of ${type}`);
        chunks.push({ type, data });
        at += 12 + length;
    }
    return chunks;
}

function pngTexts(chunks)
{
    return Object.fromEntries(chunks.filter((c) => c.type === 'tEXt').map((c) => {
        const zero = c.data.indexOf(0);
        return [c.data.toString('latin1', 0, zero), c.data.toString('latin1', zero + 1)];
    }));
}

// The pixels of an 8-bit RGB or RGBA PNG without interlacing, as RGBA.
function pngPixels(chunks)
{
    const header = chunks[0].data;
    const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
    const channels = { 2: 3, 6: 4 }[header[9]];
    assert.ok(header[8] === 8 && channels && header[12] === 0, 'an 8-bit RGB(A) PNG without interlacing');
    const raw = inflateSync(Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data)));
    const line = width * channels;
    const rows = Buffer.alloc(line * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (line + 1)];
        for (let i = 0; i < line; ++i) {
            const x = raw[y * (line + 1) + 1 + i];
            const a = i >= channels ? rows[y * line + i - channels] : 0;
            const b = y > 0 ? rows[(y - 1) * line + i] : 0;
            const c = i >= channels && y > 0 ? rows[(y - 1) * line + i - channels] : 0;
            const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
            const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
            rows[y * line + i] = (x + predictor) & 0xff;
        }
    }
    const rgba = Buffer.alloc(width * height * 4, 255);
    for (let i = 0; i < width * height; ++i)
        rows.copy(rgba, i * 4, i * channels, i * channels + 3);
    return { width, height, rgba };
}

async function saveFrom(page, name)
{
    const folder = join(scratch, `downloads-${name}`);
    mkdirSync(folder);
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    await page.click('#save');
    const path = join(folder, name);
    for (let i = 0; i < 200 && !existsSync(path); ++i)
        await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual(readdirSync(folder), [name], 'the saved file\'s name');
    return readFileSync(path);
}

describe('saving and the gallery', () => {
    test('Save as PNG gives the picture\'s pixels and the renderer\'s text chunks', async () => {
        for (const [hash, n, size, name] of [['#4242@800x600', 4242, '800x600', 'Skyvale4242-800x600.png'],
                                              ['#31', 31, '640x480', 'Skyvale31.png']]) {
            const page = await openViewer(hash);
            await shown(page, n, size);
            const chunks = pngChunks(await saveFrom(page, name));
            const { width, height, rgba } = pngPixels(chunks);
            assert.equal(`${width}x${height}`, size);
            assert.equal(`${n} ${fnvOfRgba(rgba, width, height)}`, nativeDigest(n, size));
            const nativePng = join(scratch, name);
            native('render', String(n), '--size', size, '-o', nativePng);
            const expected = pngTexts(pngChunks(readFileSync(nativePng)));
            assert.deepEqual(pngTexts(chunks), expected);
            assert.equal(expected.Skyvale, `image=${n} size=${size}`);
            await page.close();
        }
    });

    test('48 thumbnails, each the contact sheet\'s; a click opens the picture', async () => {
        const page = await openViewer('#9');
        await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
        const numbers = await page.$$eval('#gallery canvas', (cs) => cs.map((c) => [c.dataset.number, c.dataset.digest]));
        assert.deepEqual(numbers.map(([n]) => Number(n)), Array.from({ length: 48 }, (_, i) => i));
        assert.ok(numbers.every(([, digest]) => /^[0-9a-f]{16}$/.test(digest)), 'every thumbnail painted');
        const sample = [0, 1, 23, 47];
        const sheet = join(scratch, 'sheet.bmp');
        native('sheet', sample.join(','), '--columns', String(sample.length), '-o', sheet);
        const bmp = readFileSync(sheet);
        const offset = bmp.readUInt32LE(10), sheetWidth = bmp.readInt32LE(18), sheetHeight = bmp.readInt32LE(22);
        const stride = (sheetWidth * 3 + 3) & ~3;
        for (const [index, n] of sample.entries()) {
            // Cell `index` of a one-row sheet: 8 pixels of margin, 8 between cells, rows stored bottom-up.
            const rgba = Buffer.alloc(160 * 120 * 4);
            for (let y = 0; y < 120; ++y) {
                const row = offset + (sheetHeight - 1 - (8 + y)) * stride;
                for (let x = 0; x < 160; ++x) {
                    const p = row + (8 + index * 168 + x) * 3;
                    rgba.set([bmp[p + 2], bmp[p + 1], bmp[p], 255], (y * 160 + x) * 4);
                }
            }
            const digest = await canvasDigest(page, `#gallery canvas[data-number="${n}"]`);
            assert.equal(digest, fnvOfRgba(rgba, 160, 120), `thumbnail ${n}`);
        }
        await page.click('#gallery canvas[data-number="23"]');
        await shown(page, 23);
        assert.equal((await pictureState(page)).hash, '#23');
        await page.close();
    });

    test('filters show just the numbers skyvale find gives, page by page', async () => {
        const page = await openViewer('#0');
        await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
        const cases = [
            [{ land: '3', day: '0' }, ['--land', 'lake', '--night']],
            [{ giant: true, suns: '2', galaxy: '0' }, ['--giant', '--suns', '2', '--no-galaxy']],
            [{ planets: '0', day: '1', land: '0' }, ['--no-planets', '--day', '--land', 'hills']],
        ];
        for (const [form, flags] of cases) {
            await page.evaluate((form) => {
                const f = document.getElementById('filters');
                f.reset();
                for (const [name, value] of Object.entries(form)) {
                    if (typeof value === 'boolean')
                        f.elements[name].checked = value;
                    else
                        f.elements[name].value = value;
                }
                f.dispatchEvent(new Event('change'));
            }, form);
            const expected = findNumbers(...flags);
            const onPage = async () => {
                await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
                return page.$$eval('#gallery canvas', (cs) => cs.map((c) => Number(c.dataset.number)));
            };
            assert.deepEqual(await onPage(), expected.slice(0, 48), flags.join(' '));
            assert.match(await page.$eval('#gallery-status', (s) => s.textContent),
                         new RegExp(`^${expected.length} matching`));
            if (expected.length > 48) {
                await page.click('#page-next');
                assert.deepEqual(await onPage(), expected.slice(48, 96), `${flags.join(' ')}, second page`);
            }
        }
        await page.close();
    });
});

describe('for the README', () => {
    test('screenshots of the picture view and the gallery', async () => {
        mkdirSync(screenshots, { recursive: true });
        const page = await openViewer('#12345', { viewport: { width: 1100, height: 760 } });
        await shown(page, 12345);
        await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
        // The timing moves from run to run and says nothing about the page.
        await page.evaluate(() => {
            const status = document.getElementById('gallery-status');
            status.textContent = status.textContent.replace(/ \(.*\)$/, '');
        });
        await page.screenshot({ path: join(screenshots, 'picture.png') });
        const gallery = await page.$('#gallery-view');
        await gallery.evaluate((g) => g.scrollIntoView());
        await page.screenshot({ path: join(screenshots, 'gallery.png') });
        assert.ok(readFileSync(join(screenshots, 'gallery.png')).length > 10000);
        await page.close();
    });

    test('speed, measured (not asserted): one picture against native, a gallery page on four workers', async () => {
        const median = (xs) => [...xs].sort((x, y) => x - y)[xs.length >> 1];
        const mean = (xs) => xs.reduce((sum, x) => sum + x, 0) / xs.length;
        // The engine's own time in a worker for pictures 1..200, one after another, for each build.
        const pictureMs = {};
        const viewer = await openViewer('#0');
        await shown(viewer, 0);
        for (const flavour of ['simd', 'portable'])
            pictureMs[flavour] = mean((await fromWorker(viewer, flavour, 1, 200)).ms);
        await viewer.close();
        const start = process.hrtime.bigint();
        native('hash', '1-200', '--jobs', '1');
        const nativeMs = Number(process.hrtime.bigint() - start) / 1e6 / 200;
        const page = await openViewer('#0', { query: '?workers=4' });
        const pageMs = [];
        for (let i = 0; i < 5; ++i) {
            await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
            if (i > 0) // the first page also waits for the workers to start
                pageMs.push(Number(await page.$eval('#gallery', (g) => g.dataset.ms)));
            await page.click('#page-next');
        }
        await page.close();
        console.log(`# speed: a 640 x 480 picture, mean of pictures 1-200: wasm with SIMD ${pictureMs.simd.toFixed(2)} ` +
                    `ms, portable wasm ${pictureMs.portable.toFixed(2)} ms, native single-core ${nativeMs.toFixed(2)} ` +
                    `ms; a gallery page of 48 on 4 workers ${median(pageMs).toFixed(0)} ms (median of 4 pages)`);
        assert.ok([...Object.values(pictureMs), ...pageMs].every((ms) => ms > 0 && Number.isFinite(ms)),
                  'the page reports its times');
    });
});
