// The browser viewer in headless Chromium, against the native renderer: the pictures, thumbnails and
// saved PNGs the page makes must be the renderer's bytes, and the page must hold up as an app people use.
// Run by scripts/web-tests, which builds the site and passes SKYVALE_SITE (the site folder) and
// SKYVALE_RENDERER (the native skyvale).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, utimesSync,
         writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { crc32, inflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const site = process.env.SKYVALE_SITE;
const renderer = process.env.SKYVALE_RENDERER;
// Written by every run into the build folder (SKYVALE_SCREENSHOTS); the README's copies
// in docs/ are taken from such a run, so that a test run leaves the tree as it was.
const screenshots = process.env.SKYVALE_SCREENSHOTS || join(root, 'build', 'web-screenshots');
const rangeMessage = 'Image number must be in the range of [0,32767].';
const updateNotice = 'Updating Skyvale…';
const scratch = mkdtempSync(join(tmpdir(), 'skyvale-web-'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const native = (...args) => execFileSync(renderer, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
const nativeDigest = (n, size) => native('hash', String(n), ...(size ? ['--size', size] : [])).trim();
const findNumbers = (...filters) => native('find', ...filters).trim().split('\n').filter(Boolean).map(Number);

// The test's own FNV-1a 64 over RGBA pixels taken as blue-green-red rows padded to 4 bytes, in BigInt so
// that it shares nothing with the engine's digest. Also sent into the page as source.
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

// The digest of a canvas's pixels, read back in the page with getImageData from a copy made for the
// purpose (so that the page's own canvas is read back only once, as a page that reads it often would say).
function canvasDigest(page, selector)
{
    return page.evaluate((selector, source) => {
        const fnv = new Function(`return ${source}`)();
        const c = document.querySelector(selector);
        const copy = new OffscreenCanvas(c.width, c.height).getContext('2d', { willReadFrequently: true });
        copy.drawImage(c, 0, 0);
        return fnv(copy.getImageData(0, 0, c.width, c.height).data, c.width, c.height);
    }, selector, fnvOfRgba.toString());
}

// A static server over folder on a port of its own; kill() cuts the network.
async function serve(folder)
{
    const child = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', folder],
                        { stdio: ['ignore', 'pipe', 'ignore'] });
    const port = await new Promise((resolve, reject) => {
        let seen = '';
        child.stdout.on('data', (chunk) => {
            seen += chunk;
            const m = /port (\d+)/.exec(seen);
            if (m)
                resolve(m[1]);
        });
        child.on('exit', () => reject(new Error('the web server did not start')));
    });
    servers.push(child);
    return { child, base: `http://127.0.0.1:${port}/` };
}

let server, base, browser;
const servers = []; // every server started, stopped at the end whatever happened

// Headless Chromium on a profile of its own, in the run's scratch folder, driven through a pipe rather than a
// port.
function launch(profile)
{
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync'];
    if (process.getuid?.() === 0)
        args.push('--no-sandbox');
    return puppeteer.launch({
        executablePath: process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
        headless: true,
        pipe: true,
        args,
        userDataDir: join(scratch, profile),
    });
}

before(async () => {
    assert.ok(site && existsSync(join(site, 'index.html')), 'SKYVALE_SITE must name the built site');
    assert.ok(renderer && existsSync(renderer), 'SKYVALE_RENDERER must name the native skyvale');
    ({ child: server, base } = await serve(site));
    browser = await launch('profile');
});

after(async () => {
    await browser?.close();
    for (const child of servers)
        child.kill();
    rmSync(scratch, { recursive: true, force: true });
});

// A page of the viewer; every console warning or error and every failed request is noted in page.problems.
async function openViewer(hash = '', { query = '', viewport = { width: 1280, height: 900 }, context = browser,
                                       at = base, scheme = 'dark', before: prepare } = {})
{
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(`error: ${e.message}`));
    page.on('console', (m) => {
        if (['warning', 'warn', 'error'].includes(m.type()))
            problems.push(`console ${m.type()}: ${m.text()}`);
    });
    page.on('response', (r) => {
        if (r.status() >= 400)
            problems.push(`${r.status()} ${r.url()}`);
    });
    page.problems = problems;
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    await page.setViewport(viewport);
    if (prepare)
        await prepare(page);
    await page.goto(`${at}${query}${hash}`);
    return page;
}

async function closeViewer(page)
{
    const problems = [...page.problems];
    await page.close();
    assert.deepEqual(problems, [], 'no console warnings or errors, no failed requests');
}

// The page's clock, in the test's hands: setTimeout and clearTimeout in the page run on window.clock, so that
// waits of seconds (the slideshow's interval, the 300 ms before a picture says it is being painted) take no
// time. clock.advance(ms) runs the timers due by then in their order, letting the page settle (a real task)
// after each; a timer of no delay runs at once, as ever.
const driveClock = (page) => page.evaluateOnNewDocument(() => {
    const realSetTimeout = window.setTimeout.bind(window);
    const realClearTimeout = window.clearTimeout.bind(window);
    const timers = new Map();
    let now = 0;
    let nextId = 1;
    const settle = () => new Promise((resolve) => realSetTimeout(resolve, 0));
    window.setTimeout = (callback, delay, ...args) => {
        const id = nextId++;
        const run = () => {
            timers.delete(id);
            callback(...args);
        };
        timers.set(id, delay > 0 ? { at: now + Number(delay), id, run } : { real: realSetTimeout(run, 0) });
        return id;
    };
    window.clearTimeout = (id) => {
        if (timers.get(id)?.real !== undefined)
            realClearTimeout(timers.get(id).real);
        timers.delete(id);
    };
    window.clock = {
        get now() {
            return now;
        },
        async advance(ms) {
            const until = now + ms;
            for (;;) {
                const due = [...timers.values()].filter((t) => t.at <= until)
                    .sort((a, b) => a.at - b.at || a.id - b.id)[0];
                if (!due)
                    break;
                now = due.at;
                due.run();
                await settle();
            }
            now = until;
            await settle();
        },
    };
});
const advance = (page, ms) => page.evaluate((ms) => window.clock.advance(ms), ms);

// Notes in window.renders each picture asked of the engine workers (its number, and the page's clock then
// when the test drives it) and how many of them have been answered.
const spyOnRenders = (page) => page.evaluateOnNewDocument(() => {
    window.renders = { asked: [], answered: 0 };
    const post = Worker.prototype.postMessage;
    const waiting = new WeakMap(); // a worker's render requests not yet answered, by id
    Worker.prototype.postMessage = function (message, ...rest) {
        if (!waiting.has(this)) {
            waiting.set(this, new Set());
            this.addEventListener('message', ({ data }) => {
                if (waiting.get(this).delete(data.id))
                    ++window.renders.answered;
            });
        }
        if (message?.kind === 'render') {
            waiting.get(this).add(message.id);
            window.renders.asked.push({ number: message.number, at: window.clock?.now });
        }
        return post.call(this, message, ...rest);
    };
});

// Waits until at least count pictures have been asked of the engines since window.renders was last emptied,
// and every one of them has been answered.
const rendersDone = (page, count) => page.waitForFunction(
    (count) => window.renders.asked.length >= count && window.renders.answered === window.renders.asked.length,
    { timeout: 20000 }, count);

// Notes in page.statuses each text the loading indicator shows, through every load of the page.
async function noteStatuses(page)
{
    page.statuses = [];
    await page.exposeFunction('noteStatus', (text) => page.statuses.push(text));
    await page.evaluateOnNewDocument(() => {
        let last = '';
        new MutationObserver(() => {
            const loading = document.getElementById('loading');
            const text = loading && !loading.hidden ? loading.textContent.trim() : '';
            if (text && text !== last)
                window.noteStatus(text);
            last = text;
        }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    });
}

// Waits until the canvas shows picture n at size (WxH). Polled on a timer: a page whose focus has gone to
// the browser's own controls (Tab past the last control) may get no animation frames.
function shown(page, n, size = '640x480', timeout = 20000)
{
    return page.waitForFunction((n, size) => {
        const c = document.getElementById('picture');
        return c.dataset.number === String(n) && c.dataset.size === size && !c.hidden &&
               document.getElementById('loading').hidden;
    }, { timeout, polling: 50 }, n, size);
}

const pictureState = (page) => page.evaluate(() => ({
    ...document.getElementById('picture').dataset,
    hash: location.hash,
    message: document.getElementById('message').textContent,
    digestText: document.getElementById('digest').textContent,
    label: document.getElementById('picture').getAttribute('aria-label'),
    hidden: document.getElementById('picture').hidden,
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
                    lines.push(`${data.id} ${data.digest}`);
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

// The words a picture's label must hold, from the native renderer's own filters.
const landWords = { hills: 'Hills', terrain: 'Rolling land', craters: 'A crater field', lake: 'A lake' };

describe('pictures are the renderer\'s bytes', () => {
    test('a table of numbers at 640 x 480, drawn from the box, described in words, and one other size', async () => {
        const lake = findNumbers('--land', 'lake', '--day', '--galaxy')[0];
        const giants = new Set(findNumbers('--giant'));
        const craters = findNumbers('--land', 'craters', '--night', '--no-galaxy', '--suns', '0')
            .find((n) => !giants.has(n));
        const giant = findNumbers('--giant', '--suns', '2', '--land', 'hills')[0];
        const terrain = findNumbers('--land', 'terrain', '--no-planets', '--suns', '1')[0];
        const words = {
            [lake]: ['A lake by day under a galaxy'],
            [craters]: ['A crater field at night,', 'a big planet and its moons'],
            [giant]: ['Hills', 'a giant body and two suns'],
            [terrain]: ['Rolling land', 'under a galaxy, with a sun.'],
        };
        const table = [0, 1, 2, 1000, 12345, 32767, lake, craters, giant, terrain];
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
            for (const part of words[n] ?? [])
                assert.ok(state.label.includes(part), `picture ${n}'s label '${state.label}' says '${part}'`);
            assert.match(state.label, new RegExp(`^Picture ${n}: (${Object.values(landWords).join('|')}) `));
        }
        // 1366 pixels make rows of 4098 bytes: the padding is in the digest.
        await page.evaluate(() => {
            location.hash = '#12345@1366x768';
        });
        await shown(page, 12345, '1366x768');
        assert.equal(`12345 ${await canvasDigest(page, '#picture')}`, nativeDigest(12345, '1366x768'));
        await closeViewer(page);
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
            await closeViewer(page);
        });
    }
});

describe('permalinks, states and refusals', () => {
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
        await closeViewer(page);
    });

    test('no address opens today\'s picture, as the wallpaper command picks it; so does Today\'s', async () => {
        const now = new Date();
        const days = Math.round(Date.UTC(now.getFullYear(), now.getMonth(), now.getDate()) / 86400000);
        const today = (days * 9301 + 12345) % 32768;
        const page = await openViewer('');
        await shown(page, today);
        assert.equal((await pictureState(page)).hash, `#${today}`);
        await typeNumber(page, '5');
        await shown(page, 5);
        await page.click('#today');
        await shown(page, today);
        await closeViewer(page);
    });

    test('a bad number or size in the controls is refused and marked, and the picture stays', async () => {
        const page = await openViewer('#100');
        await shown(page, 100);
        const before = await pictureState(page);
        for (const bad of ['32768', '-1', '1.5', 'abc', '', '99999', '0x10']) {
            await typeNumber(page, bad);
            const state = await pictureState(page);
            assert.equal(state.message, rangeMessage, `box '${bad}'`);
            assert.deepEqual({ ...state, message: '' }, { ...before, message: '' }, `box '${bad}' changed the page`);
            assert.equal(await page.$eval('#number', (b) => b.getAttribute('aria-invalid')), 'true', 'marked');
        }
        await typeNumber(page, '101');
        await shown(page, 101);
        assert.equal(await page.$eval('#number', (b) => b.getAttribute('aria-invalid')), null, 'the mark goes');
        await page.select('#size-choice', 'other');
        await page.type('#size-other', '100x100');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => document.getElementById('message').textContent);
        assert.match((await pictureState(page)).message, /from 320 to 7680 wide and 240 to 4320 high/);
        assert.equal(await page.$eval('#size-other', (b) => b.getAttribute('aria-invalid')), 'true');
        assert.equal((await pictureState(page)).number, '101');
        // The multiplication sign is taken as x, here as in the address.
        await page.$eval('#size-other', (b) => {
            b.value = '';
        });
        await page.type('#size-other', '800×600');
        await page.keyboard.press('Enter');
        await shown(page, 101, '800x600');
        assert.equal((await pictureState(page)).hash, '#101@800x600');
        await page.goto(`${base}#7@800×600`);
        await shown(page, 7, '800x600');
        await closeViewer(page);
    });

    test('a bad address says what is allowed in place of the picture, and marks the field', async () => {
        const page = await openViewer('#100');
        await shown(page, 100);
        for (const [bad, field, words] of [['#32768', '#number', rangeMessage], ['#-3', '#number', rangeMessage],
                                           ['#abc', '#number', rangeMessage], ['#5%E0%A4', '#number', rangeMessage],
                                           ['#5@100x100', '#size-other', 'from 320 to 7680 wide']]) {
            await page.evaluate((bad) => {
                location.hash = bad;
            }, bad);
            await page.waitForFunction(() => !document.getElementById('problem').hidden);
            const problem = await page.$eval('#problem-text', (p) => p.textContent);
            assert.ok(problem.includes(`“${bad}”`) && problem.includes(words), `${bad}: '${problem}'`);
            assert.equal((await pictureState(page)).hidden, true, `${bad}: the previous picture is not shown`);
            assert.equal(await page.$eval(field, (b) => b.getAttribute('aria-invalid')), 'true', `${bad} marks ${field}`);
            await page.evaluate(() => {
                location.hash = '#100';
            });
            await shown(page, 100);
            assert.equal(await page.$eval('#problem', (p) => p.hidden), true);
        }
        // A link that is bad from the start paints nothing, and offers a way on.
        const fresh = await openViewer('#40000');
        await fresh.waitForFunction(() => !document.getElementById('problem').hidden);
        assert.equal(await fresh.$eval('#picture', (c) => c.dataset.number), undefined);
        await fresh.click('#problem-today');
        await fresh.waitForFunction(() => document.getElementById('picture').dataset.number !== undefined);
        await closeViewer(fresh);
        await closeViewer(page);
    });

    test('ten quick Next presses at a large size paint only the last picture, not each one passed', async () => {
        const size = '3840x2160';
        const page = await openViewer(`#100@${size}`, { before: spyOnRenders });
        await shown(page, 100, size);
        await page.evaluate(() => {
            window.renders = { asked: [], answered: 0 };
        });
        // Pressed from inside the page, 10 ms apart: quicker than a picture at this size paints.
        await page.evaluate(async () => {
            for (let i = 0; i < 10; ++i) {
                document.getElementById('next').click();
                await new Promise((r) => setTimeout(r, 10));
            }
        });
        await shown(page, 110, size);
        const renders = await page.evaluate(() => window.renders.asked.map((r) => r.number));
        assert.ok(renders.length <= 3 && renders.at(-1) === 110, `pictures rendered: ${renders.join(', ')}`);
        assert.equal(`110 ${await canvasDigest(page, '#picture')}`, nativeDigest(110, size));
        await closeViewer(page);
    });

    test('without its .wasm the page says that the engine could not be started', async () => {
        const copy = join(scratch, 'site-no-wasm');
        cpSync(site, copy, { recursive: true });
        for (const name of readdirSync(copy).filter((f) => f.endsWith('.wasm')))
            rmSync(join(copy, name));
        const own = await serve(copy);
        const page = await openViewer('#1', { at: own.base, context: await browser.createBrowserContext() });
        await page.waitForFunction(() => document.getElementById('message').textContent, { timeout: 10000 });
        assert.match(await page.$eval('#message', (m) => m.textContent), /^The picture engine could not be started/);
        assert.equal(await page.$eval('#loading', (l) => l.hidden), true, 'no spinner left turning');
        assert.ok(page.problems.some((p) => /^404 .*\.wasm$/.test(p)), page.problems.join('; '));
        await page.close();
        own.child.kill();
    });

    test('a picture that takes longer than 300 ms shows that it is being painted', async () => {
        const page = await openViewer('#3', { before: driveClock });
        await shown(page, 3);
        // The request held back until the test lets it go, as a slow machine would be slow to answer it.
        await page.evaluate(() => {
            const post = Worker.prototype.postMessage;
            window.held = [];
            Worker.prototype.postMessage = function (message, ...rest) {
                if (message?.kind === 'render')
                    window.held.push(() => post.call(this, message, ...rest));
                else
                    post.call(this, message, ...rest);
            };
        });
        await page.click('#next');
        await page.waitForFunction(() => window.held.length === 1);
        const loading = () => page.$eval('#loading', (l) => (l.hidden ? null : l.textContent.trim()));
        await advance(page, 299);
        assert.equal(await loading(), null, 'nothing said before 300 ms');
        await advance(page, 1);
        assert.match(await loading(), /^Painting picture 4 at 640 x 480/);
        await page.evaluate(() => window.held.forEach((send) => send()));
        await shown(page, 4);
        await closeViewer(page);
    });
});

// ---- Layout ----

// Where the picture is and whether anything scrolls inside the page.
const layout = (page) => page.evaluate(() => {
    const box = document.getElementById('picture').getBoundingClientRect();
    const scrollers = [...document.querySelectorAll('*')].filter((e) => {
        const s = getComputedStyle(e);
        return /(auto|scroll)/.test(s.overflow + s.overflowX + s.overflowY) && e.scrollHeight > e.clientHeight + 1;
    });
    return {
        box: { left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width },
        viewport: { width: innerWidth, height: innerHeight },
        pageWidth: document.documentElement.scrollWidth,
        viewHeight: document.getElementById('picture-view').getBoundingClientRect().height,
        scrollers: scrollers.map((e) => e.id || e.tagName),
    };
});

describe('picture first', () => {
    const cases = [
        ['1366x768', { width: 1366, height: 768 }, '#12345@1920x1080', 'web-picture'],
        ['a phone', { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, '#7', 'web-phone'],
        ['4K', { width: 3840, height: 2160 }, '#12345', null],
        ['1366x768, light', { width: 1366, height: 768 }, '#31@1366x768', 'web-light'],
    ];
    for (const [name, viewport, hash, shot] of cases) {
        test(`at ${name}, the picture fits the window, whole and centred, with nothing scrolling inside`, async () => {
            const scheme = shot === 'web-light' ? 'light' : 'dark';
            const page = await openViewer(hash, { viewport, scheme });
            const [, n, size = '640x480'] = /^#(\d+)(?:@(.*))?$/.exec(hash);
            await shown(page, n, size);
            const { box, viewport: v, pageWidth, viewHeight, scrollers } = await layout(page);
            assert.ok(box.left >= 0 && box.top >= 0 && box.right <= v.width && box.bottom <= v.height,
                      `the picture ${JSON.stringify(box)} is inside the window ${JSON.stringify(v)}`);
            assert.ok(box.width >= 0.5 * v.width || box.bottom >= 0.6 * v.height, 'the picture fills its room');
            assert.ok(Math.abs((box.left + box.right) / 2 - v.width / 2) <= 1, 'centred');
            assert.ok(pageWidth <= v.width, `no sideways scrolling (${pageWidth})`);
            assert.ok(viewHeight <= v.height + 0.5, 'the picture view fits the window\'s height');
            assert.deepEqual(scrollers, [], 'no scroll box inside the page');
            if (shot) {
                mkdirSync(screenshots, { recursive: true });
                await page.screenshot({ path: join(screenshots, `${shot}.png`) });
            }
            await closeViewer(page);
        });
    }
});

// ---- Full screen and the slideshow ----

// The screen as the page sees it, for full screen.
async function setScreen(page, width, height, viewport = { width: 1280, height: 720 })
{
    const session = await page.createCDPSession();
    await session.send('Emulation.setDeviceMetricsOverride', {
        ...viewport, deviceScaleFactor: 1, mobile: false, screenWidth: width, screenHeight: height,
    });
    return session;
}

// Records each picture the canvas shows, with the time on the page's clock (driveClock), into window.seen.
const watchPictures = (page) => page.evaluate(() => {
    window.seen = [];
    const c = document.getElementById('picture');
    new MutationObserver(() => window.seen.push({ number: c.dataset.number, at: window.clock.now }))
        .observe(c, { attributeFilter: ['data-digest'] });
});

// A stand-in for the Screen Wake Lock that notes every request and release in window.wakeLocks.
function spyOnWakeLock(page)
{
    return page.evaluateOnNewDocument(() => {
        window.wakeLocks = [];
        const wakeLock = {
            request: async (type) => {
                window.wakeLocks.push(`request ${type} while ${document.documentElement.dataset.slideshow}`);
                const sentinel = new EventTarget();
                sentinel.release = async () => {
                    window.wakeLocks.push('release');
                };
                return sentinel;
            },
        };
        Object.defineProperty(Navigator.prototype, 'wakeLock', { get: () => wakeLock });
    });
}

describe('full screen and the slideshow', () => {
    test('F and a double-click enter full screen at the screen\'s size; Escape leaves', async () => {
        const page = await openViewer('#4242', { viewport: { width: 1280, height: 720 } });
        await setScreen(page, 1920, 1080);
        await shown(page, 4242);
        await page.focus('#picture');
        await page.keyboard.press('f');
        await shown(page, 4242, '1920x1080');
        assert.equal(await page.evaluate(() => document.fullscreenElement?.id), 'stage');
        assert.equal(`4242 ${await canvasDigest(page, '#picture')}`, nativeDigest(4242, '1920x1080'));
        assert.equal((await pictureState(page)).hash, '#4242', 'the address keeps the size asked for');
        mkdirSync(screenshots, { recursive: true });
        await page.screenshot({ path: join(screenshots, 'web-fullscreen.png') });
        await page.keyboard.press('Escape');
        await shown(page, 4242);
        assert.equal(await page.evaluate(() => document.fullscreenElement), null);
        const box = await page.$eval('#picture', (c) => c.getBoundingClientRect().toJSON());
        await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { count: 2 });
        await shown(page, 4242, '1920x1080');
        assert.equal(await page.evaluate(() => document.fullscreenElement?.id), 'stage');
        await page.keyboard.press('Escape');
        await shown(page, 4242);
        await closeViewer(page);
    });

    test('the slideshow advances at its interval, keeps the screen on only when asked, and stops on Escape',
         async () => {
             const page = await openViewer('#10', {
                 viewport: { width: 1280, height: 720 },
                 before: async (p) => {
                     await spyOnWakeLock(p);
                     await driveClock(p);
                     await spyOnRenders(p);
                 },
             });
             await setScreen(page, 1280, 720, { width: 1280, height: 720 });
             await shown(page, 10);
             await page.click('#slideshow-options summary');
             await page.select('#interval', '3');
             await page.click('#keep-awake');
             await watchPictures(page);
             const start = await page.evaluate(() => {
                 window.renders = { asked: [], answered: 0 };
                 return window.clock.now;
             });
             await page.click('#slideshow');
             // The first entry is picture 10 at the screen's size; the next picture is painted meanwhile, and
             // shows at 3 s, not before; then the one after at 6 s.
             await shown(page, 10, '1280x720');
             await rendersDone(page, 2);
             await advance(page, 2999);
             await rendersDone(page, 2);
             assert.equal(await page.evaluate(() => window.seen.length), 1, 'no change before 3 s');
             await advance(page, 1);
             await page.waitForFunction(() => window.seen.length === 2);
             await rendersDone(page, 3);
             await advance(page, 3000);
             await page.waitForFunction(() => window.seen.length === 3);
             const seen = await page.evaluate(() => window.seen);
             assert.deepEqual(seen.map((s) => s.at - start), [0, 3000, 6000], 'a new picture every 3 s');
             assert.notEqual(seen[1].number, seen[2].number);
             // Each painted ahead, while the one before was on show, so that it comes on time.
             const asked = await page.evaluate(() => window.renders.asked);
             for (const { number, at } of seen.slice(1)) {
                 const ask = asked.find((r) => String(r.number) === number);
                 assert.ok(ask && ask.at < at, `picture ${number}, shown at ${at - start} ms, was asked for before`);
             }
             assert.deepEqual(await page.evaluate(() => window.wakeLocks), ['request screen while running']);
             await page.keyboard.press('Escape');
             await page.waitForFunction(() => document.documentElement.dataset.slideshow === 'stopped');
             assert.equal(await page.evaluate(() => document.fullscreenElement), null);
             // The picture on show, back at the size asked for; then nothing more, however long it stays.
             await shown(page, seen[2].number, '640x480');
             const count = await page.evaluate(() => window.seen.length);
             await advance(page, 60000);
             await rendersDone(page, 5); // three shown, one prepared, and the picture at its own size again
             assert.equal(await page.evaluate(() => window.seen.length), count, 'no picture after Escape');
             assert.deepEqual(await page.evaluate(() => window.wakeLocks), ['request screen while running', 'release']);
             await closeViewer(page);
         });

    test('without the option, no wake lock; within the gallery, only its pictures', async () => {
        const lakes = findNumbers('--land', 'lake', '--night', '--giant');
        const page = await openViewer('#10', {
            query: '?land=lake&time=night&giant=yes',
            before: async (p) => {
                await spyOnWakeLock(p);
                await driveClock(p);
            },
        });
        await setScreen(page, 1280, 720, { width: 1280, height: 900 });
        await shown(page, 10);
        await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
        await page.click('#slideshow-options summary');
        await page.select('#interval', '3');
        await page.click('#within-gallery');
        await page.click('#cross-fade');
        await watchPictures(page);
        await page.click('#slideshow');
        await shown(page, 10, '1280x720');
        await advance(page, 3000);
        await page.waitForFunction(() => window.seen.length >= 2, { timeout: 8000 });
        const number = Number(await page.evaluate(() => window.seen.at(-1).number));
        assert.ok(lakes.includes(number), `picture ${number} is one of the gallery's`);
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => document.documentElement.dataset.slideshow === 'stopped');
        assert.deepEqual(await page.evaluate(() => window.wakeLocks), []);
        await closeViewer(page);
    });
});

// ---- Saving and sharing ----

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

// The pixels of an 8-bit RGB PNG without interlacing, as RGBA.
function pngPixels(chunks)
{
    const header = chunks[0].data;
    const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
    assert.ok(header[8] === 8 && header[9] === 2 && header[12] === 0, 'an 8-bit RGB PNG without interlacing');
    const channels = 3;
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

async function downloadsTo(page, name)
{
    const folder = join(scratch, `downloads-${name}`);
    mkdirSync(folder);
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    return folder;
}

async function saved(folder, name)
{
    const path = join(folder, name);
    for (let i = 0; i < 200 && !existsSync(path); ++i)
        await sleep(50);
    assert.deepEqual(readdirSync(folder), [name], 'the saved file\'s name');
    return readFileSync(path);
}

describe('keep and share', () => {
    test('Save PNG and S give the picture as RGB with the renderer\'s text chunks; S not while typing', async () => {
        for (const [hash, n, size, name, how] of [['#4242@800x600', 4242, '800x600', 'Skyvale4242-800x600.png', 'button'],
                                                   ['#31', 31, '640x480', 'Skyvale31.png', 'key']]) {
            const page = await openViewer(hash);
            await shown(page, n, size);
            const folder = await downloadsTo(page, name);
            if (how === 'key') {
                await page.focus('#number');
                await page.keyboard.press('s');
                await sleep(500);
                assert.deepEqual(readdirSync(folder), [], 'S typed into the box saves nothing');
                await page.focus('#picture');
                await page.keyboard.press('s');
            } else {
                await page.click('#save');
            }
            const chunks = pngChunks(await saved(folder, name));
            const { width, height, rgba } = pngPixels(chunks);
            assert.equal(`${width}x${height}`, size);
            assert.equal(`${n} ${fnvOfRgba(rgba, width, height)}`, nativeDigest(n, size));
            const nativePng = join(scratch, name);
            native('render', String(n), '--size', size, '-o', nativePng);
            const expected = pngTexts(pngChunks(readFileSync(nativePng)));
            assert.deepEqual(pngTexts(chunks), expected);
            assert.match(expected.Skyvale, new RegExp(`^image=${n} size=${size}( |$)`));
            await closeViewer(page);
        }
    });

    test('Copy link copies the permalink with its size', async () => {
        const context = await browser.createBrowserContext();
        await context.overridePermissions(base, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
        const page = await openViewer('#4242@800x600', { context, query: '?land=lake' });
        await shown(page, 4242, '800x600');
        await page.click('#copy-link');
        await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Link copied'));
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${base}#4242@800x600`);
        await closeViewer(page);
        await context.close();
    });

    test('favourites and recent pictures are kept across visits and shown as galleries of their own', async () => {
        const context = await browser.createBrowserContext();
        const page = await openViewer('#70', { context });
        await shown(page, 70);
        for (const n of [71, 72, 73]) {
            await page.click('#next');
            await shown(page, n);
            if (n !== 72)
                await page.click('#favourite');
        }
        assert.equal(await page.$eval('#favourite', (b) => b.getAttribute('aria-pressed')), 'true');
        const collection = async (name) => {
            await page.click(`[data-collection="${name}"]`);
            await page.waitForFunction((name) => location.search.includes(name) || name === 'all', {}, name);
            await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
            return page.$$eval('#gallery canvas', (cs) => cs.map((c) => Number(c.dataset.number)));
        };
        await page.reload();
        await shown(page, 73);
        await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
        assert.deepEqual(await collection('favourites'), [73, 71], 'newest first');
        assert.deepEqual(await collection('recent'), [73, 72, 71, 70]);
        await page.click('#favourite'); // 73 leaves the favourites
        assert.deepEqual(await collection('favourites'), [71]);
        await closeViewer(page);
        const empty = await openViewer('#1', { context: await browser.createBrowserContext(),
                                               query: '?collection=favourites' });
        await empty.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
        assert.match(await empty.$eval('#gallery-empty-text', (p) => p.textContent), /^No favourites yet/);
        assert.equal(await empty.$eval('#gallery-empty', (e) => e.hidden), false);
        const emptyContext = empty.browserContext();
        await closeViewer(empty);
        await emptyContext.close();
        await context.close();
    });
});

// ---- The gallery ----

// Sets the filter form as a user would, and checks that the old page is marked stale at once.
async function setFilters(page, form)
{
    const at = await page.evaluate((form) => {
        const f = document.getElementById('filters');
        for (const e of f.elements) {
            if (e.name)
                e.value = form[e.name] ?? '';
        }
        f.dispatchEvent(new Event('change'));
        const list = document.getElementById('gallery');
        return { stale: list.classList.contains('stale') || list.children.length === 0,
                 status: document.getElementById('gallery-status').textContent };
    }, form);
    assert.deepEqual(at, { stale: true, status: 'Finding the pictures…' }, 'the old thumbnails are marked at once');
}

const onPage = async (page) => {
    await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
    return page.$$eval('#gallery canvas', (cs) => cs.map((c) => Number(c.dataset.number)));
};

describe('the gallery', () => {
    test('48 thumbnails, each the contact sheet\'s, labelled in words; a click opens the picture', async () => {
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
        const label = await page.$eval('#gallery canvas[data-number="23"]', (c) => c.parentElement.getAttribute('aria-label'));
        assert.equal(label, (await page.evaluate(() => {
            location.hash = '#23';
        }), await shown(page, 23), (await pictureState(page)).label), 'the thumbnail says what the picture says');
        await page.click('#gallery canvas[data-number="24"]');
        await shown(page, 24);
        assert.equal((await pictureState(page)).hash, '#24');
        await closeViewer(page);
    });

    test('filters show just the numbers skyvale find gives, page by page, and survive a reload', async () => {
        const page = await openViewer('#0');
        await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
        const cases = [
            [{ land: 'lake', time: 'night' }, ['--land', 'lake', '--night'], 'land=lake&time=night'],
            [{ giant: 'yes', suns: '2', galaxy: 'no' }, ['--giant', '--suns', '2', '--no-galaxy'],
             'galaxy=no&giant=yes&suns=2'],
            [{ planets: 'no', time: 'day', land: 'hills', from: '1000' }, ['--no-planets', '--day', '--land', 'hills'],
             'land=hills&time=day&planets=no&from=1000'],
        ];
        for (const [form, flags, search] of cases) {
            await setFilters(page, form);
            const expected = findNumbers(...flags).filter((n) => n >= Number(form.from ?? 0));
            assert.deepEqual(await onPage(page), expected.slice(0, 48), flags.join(' '));
            assert.match(await page.$eval('#gallery-status', (s) => s.textContent),
                         new RegExp(`^${expected.length.toLocaleString('en-US')} pictures match: 1–48, page 1 of`));
            assert.equal(await page.evaluate(() => location.search), `?${search}`);
            await page.click('#page-next');
            assert.deepEqual(await onPage(page), expected.slice(48, 96), `${flags.join(' ')}, second page`);
            assert.equal(await page.evaluate(() => location.search), `?${search}&page=2`);
        }
        await page.reload();
        assert.deepEqual(await onPage(page), findNumbers('--no-planets', '--day', '--land', 'hills')
            .filter((n) => n >= 1000).slice(48, 96), 'the same page after a reload');
        assert.deepEqual(await page.evaluate(() => Object.fromEntries(new FormData(document.getElementById('filters')))),
                         { land: 'hills', time: 'day', galaxy: '', planets: 'no', giant: '', suns: '', from: '1000' });
        await closeViewer(page);
    });

    test('contradictory filters cannot be chosen; an empty result says so and offers a reset', async () => {
        const page = await openViewer('#0', { query: '?giant=yes' });
        await onPage(page);
        const disabled = () => page.$$eval('#filters option:disabled', (os) => os.map((o) => `${o.parentElement.name}=${o.value}`));
        await page.waitForFunction(() => document.querySelectorAll('#filters option:disabled').length > 0);
        assert.deepEqual(await disabled(), ['planets=no'], 'a giant body is a planet');
        assert.equal(await page.$eval('#filter-note', (n) => n.hidden), false);
        await setFilters(page, { galaxy: 'no' });
        await onPage(page);
        await page.waitForFunction(() => document.querySelector('#filters [name=planets] option[value=no]').disabled);
        assert.ok((await disabled()).includes('planets=no'), 'every picture has a galaxy or planets');
        // From past the last lake by night with two suns: nothing.
        const last = findNumbers('--land', 'lake', '--night', '--suns', '2').at(-1);
        await setFilters(page, { land: 'lake', time: 'night', suns: '2', from: String(last + 1) });
        assert.deepEqual(await onPage(page), []);
        assert.equal(await page.$eval('#gallery-empty', (e) => e.hidden), false);
        assert.match(await page.$eval('#gallery-status', (s) => s.textContent), /^0 pictures match$/);
        await page.click('#gallery-reset');
        assert.deepEqual(await onPage(page), Array.from({ length: 48 }, (_, i) => i));
        assert.equal(await page.$eval('#gallery-empty', (e) => e.hidden), true);
        // A bad From is marked and explained, and changes nothing (it is not taken as 0).
        for (const bad of ['40000', '99999', 'abc', '-5']) {
            await page.$eval('[name=from]', (b, bad) => {
                b.value = bad;
                b.dispatchEvent(new Event('input', { bubbles: true }));
                b.dispatchEvent(new Event('change', { bubbles: true }));
            }, bad);
            assert.equal(await page.$eval('#filter-message', (m) => m.textContent),
                         'From takes a picture number, 0 to 32767.', `From '${bad}'`);
            assert.equal(await page.$eval('[name=from]', (b) => b.getAttribute('aria-invalid')), 'true');
            assert.deepEqual(await onPage(page), Array.from({ length: 48 }, (_, i) => i));
        }
        await closeViewer(page);
    });
});

// ---- Keyboard and accessibility ----

describe('keyboard and accessibility', () => {
    test('the keyboard alone reaches every control, with a focus ring that shows', async () => {
        const page = await openViewer('#500');
        await shown(page, 500);
        await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
        const wanted = ['number', 'draw', 'previous', 'next', 'random', 'today', 'size-choice', 'fullscreen', 'slideshow',
                        'picture', 'favourite', 'copy-link', 'save', 'Slideshow options', 'Details', 'to-gallery',
                        'all', 'favourites', 'recent', 'land', 'time', 'galaxy', 'planets', 'giant', 'suns', 'from',
                        'clear-filters', 'page-next'];
        const firstThumbnail = `Picture 0: ${await page.$eval('#gallery canvas[data-number="0"]',
                                                              (c) => c.parentElement.getAttribute('aria-label').slice(11))}`;
        // Tab from the top to the first thumbnail (not past the page's end, where focus leaves for the browser).
        const reached = new Map();
        for (let i = 0; i < 80 && !reached.has(firstThumbnail); ++i) {
            await page.keyboard.press('Tab');
            const at = await page.evaluate(() => {
                const e = document.activeElement;
                const s = getComputedStyle(e);
                const key = e.id || e.dataset.collection || e.name || (e.tagName === 'SUMMARY' ? e.textContent : '') ||
                            e.getAttribute('aria-label');
                return { key, ring: s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2 };
            });
            reached.set(at.key, at.ring);
        }
        for (const key of [...wanted, firstThumbnail])
            assert.ok(reached.has(key), `Tab reaches ${key} (reached: ${[...reached.keys()].join(', ')})`);
        assert.deepEqual([...reached].filter(([, ring]) => !ring).map(([key]) => key), [], 'every focus shows a ring');
        // The canvas's ring is whole: inside the stage, not clipped by it.
        await page.focus('#picture');
        const [canvasBox, stageBox] = await page.evaluate(() => ['picture', 'stage']
            .map((id) => document.getElementById(id).getBoundingClientRect().toJSON()));
        assert.ok(canvasBox.left - stageBox.left >= 5 && stageBox.right - canvasBox.right >= 5 &&
                  canvasBox.top - stageBox.top >= 5 && stageBox.bottom - canvasBox.bottom >= 5,
                  'room for the ring around the canvas');
        // Arrows step; Enter on a thumbnail opens it.
        await page.keyboard.press('ArrowRight');
        await shown(page, 501);
        await page.keyboard.press('ArrowLeft');
        await page.keyboard.press('ArrowLeft');
        await shown(page, 499);
        await page.focus('#gallery button');
        await page.keyboard.press('Tab');
        await page.keyboard.press('Enter');
        await shown(page, 1);
        await closeViewer(page);
    });

    test('axe finds no accessibility violations, in dark and light, on a phone and with an error', async () => {
        const axe = readFileSync(join(here, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
        for (const [hash, scheme, viewport] of [['#12345', 'dark', undefined], ['#12345', 'light', undefined],
                                                ['#7', 'dark', { width: 390, height: 844 }],
                                                ['#40000', 'light', undefined]]) {
            const page = await openViewer(hash, { scheme, viewport });
            await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
            await page.click('#slideshow-options summary');
            await page.evaluate(axe);
            const violations = await page.evaluate(async () => (await window.axe.run(document)).violations
                .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
            assert.deepEqual(violations, [], `${hash} ${scheme}`);
            await closeViewer(page);
        }
    });
});

// ---- An app that works offline ----

describe('an app that works offline', () => {
    test('installable; after one visit it loads and paints with no network; a new build replaces the old', async () => {
        const copy = join(scratch, 'site-copy');
        cpSync(site, copy, { recursive: true });
        const own = await serve(copy);
        // The default context: Chromium installs no app from an incognito one.
        const start = Date.now();
        const page = await openViewer('#4242', { at: own.base, before: noteStatuses });
        await shown(page, 4242);
        const firstMs = Date.now() - start;
        const firstPicture = await page.evaluate(() => Number(document.documentElement.dataset.firstPictureMs));
        console.log(`# first load: picture on screen ${firstPicture} ms after the page started (${firstMs} ms ` +
                    'from the test\'s navigation)');
        const session = await page.createCDPSession();
        assert.deepEqual((await session.send('Page.getInstallabilityErrors')).installabilityErrors, [],
                         'Chromium can install it as an app');
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.waitForFunction(() => navigator.serviceWorker.controller);
        const firstCaches = await page.evaluate(() => caches.keys());
        assert.equal(firstCaches.length, 1);
        assert.ok(!page.statuses.includes(updateNotice), `a first visit said ${JSON.stringify(page.statuses)}`);

        // A new build on the server: the next visit paints with it, and only its cache is left.
        writeFileSync(join(copy, 'app.js'), `${readFileSync(join(copy, 'app.js'), 'utf8')}\n` +
                                          'document.documentElement.dataset.build = \'second\';\n');
        execFileSync(join(root, 'scripts', 'serve-web'), ['--stamp', copy]);
        // The server's Last-Modified counts whole seconds: the new worker script must not look as old as the
        // one the browser checked a moment ago, or the server answers "not modified".
        const later = Date.now() / 1000 + 5;
        utimesSync(join(copy, 'sw.js'), later, later);
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.build === 'second', { timeout: 20000 });
        await shown(page, 4242);
        assert.ok(page.statuses.includes(updateNotice), `the page says it is updating (${JSON.stringify(page.statuses)})`);
        const caches = await page.evaluate(() => caches.keys());
        assert.equal(caches.length, 1);
        assert.notEqual(caches[0], firstCaches[0], 'the cache is named by the build');

        // No network at all: the page still loads, and paints the picture, the gallery too.
        own.child.kill();
        await page.setOfflineMode(true);
        await page.goto(`${own.base}?land=lake#777`);
        await shown(page, 777);
        assert.equal(`777 ${await canvasDigest(page, '#picture')}`, nativeDigest(777));
        assert.deepEqual(await onPage(page), findNumbers('--land', 'lake').slice(0, 48));
        await closeViewer(page);
    });

    test('first visits in a fresh profile never say that a new build is on its way', async () => {
        // A first visit to a gallery page, then a bad address. The second page's first check for a new build
        // can take a second or more when the machine is busy (as here, with the first page's processor slowed
        // down); there is no new build all the same, and nothing may say there is, or load the page again.
        // Three rounds, each in a browser of its own, side by side.
        const round = async (n) => {
            const fresh = await launch(`first-visits-${n}`);
            try {
                const first = await openViewer('', {
                    context: fresh,
                    query: '?land=lake&time=night&page=2&workers=2',
                    before: async (p) => {
                        await (await p.createCDPSession()).send('Emulation.setCPUThrottlingRate', { rate: 4 });
                        await noteStatuses(p);
                    },
                });
                await first.waitForFunction(() => navigator.serviceWorker.controller, { timeout: 20000 });
                const firstStatuses = first.statuses;
                await closeViewer(first);
                const second = await openViewer('#99999', { context: fresh, query: '?workers=2',
                                                             before: noteStatuses });
                await second.waitForFunction(() => !document.getElementById('problem').hidden, { timeout: 20000 });
                assert.ok(await second.evaluate(() => navigator.serviceWorker.controller !== null),
                          'the first visit\'s worker serves the second');
                // The page's own check is over once one asked for after it is (a registration's checks run in turn).
                await second.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
                assert.equal(await second.evaluate(() => performance.getEntriesByType('navigation')[0].type), 'navigate',
                             'the page was not loaded again');
                for (const statuses of [firstStatuses, second.statuses])
                    assert.ok(!statuses.includes(updateNotice), `round ${n}: a page said ${JSON.stringify(statuses)}`);
                await closeViewer(second);
            } finally {
                await fresh.close();
            }
        };
        const failed = (await Promise.allSettled([0, 1, 2].map(round))).find((r) => r.status === 'rejected');
        if (failed)
            throw failed.reason;
    });
});

describe('for the README', () => {
    test('a screenshot of the gallery', async () => {
        mkdirSync(screenshots, { recursive: true });
        const page = await openViewer('#12345', { viewport: { width: 1366, height: 768 } });
        await shown(page, 12345);
        await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
        await page.evaluate(() => document.getElementById('gallery-view').scrollIntoView());
        await page.screenshot({ path: join(screenshots, 'web-gallery.png') });
        assert.ok(readFileSync(join(screenshots, 'web-gallery.png')).length > 10000);
        await closeViewer(page);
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
        await closeViewer(viewer);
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
        await closeViewer(page);
        console.log(`# speed: a 640 x 480 picture, mean of pictures 1-200: wasm with SIMD ${pictureMs.simd.toFixed(2)} ` +
                    `ms, portable wasm ${pictureMs.portable.toFixed(2)} ms, native single-core ${nativeMs.toFixed(2)} ` +
                    `ms; a gallery page of 48 on 4 workers ${median(pageMs).toFixed(0)} ms (median of 4 pages)`);
        assert.ok([...Object.values(pictureMs), ...pageMs].every((ms) => ms > 0 && Number.isFinite(ms)),
                  'the page reports its times');
    });
});
