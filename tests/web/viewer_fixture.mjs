// What the browser viewer's tests share: the built site on a server of its own, headless Chromium against the
// native renderer, and the helpers that open, drive and read a page. The pictures, thumbnails and saved PNGs the
// page makes must be the renderer's bytes, and the page must hold up as an app people use. Run by
// scripts/web-tests, which builds the site and passes SKYVALE_SITE (the site folder) and SKYVALE_RENDERER (the
// native skyvale).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const here = dirname(fileURLToPath(import.meta.url));
export const root = join(here, '..', '..');
export const site = process.env.SKYVALE_SITE;
const renderer = process.env.SKYVALE_RENDERER;
// Written by every run into the build folder (SKYVALE_SCREENSHOTS); the README's copies
// in docs/ are taken from such a run, so that a test run leaves the tree as it was.
export const screenshots = process.env.SKYVALE_SCREENSHOTS || join(root, 'build', 'web-screenshots');
export const scratch = mkdtempSync(join(tmpdir(), 'skyvale-web-'));

export const native = (...args) => execFileSync(renderer, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
export const nativeDigest = (n, size) => native('hash', String(n), ...(size ? ['--size', size] : [])).trim();
export const findNumbers = (...filters) => native('find', ...filters).trim().split('\n').filter(Boolean).map(Number);

// The test's own FNV-1a 64 over RGBA pixels taken as blue-green-red rows padded to 4 bytes, in BigInt so
// that it shares nothing with the engine's digest. Also sent into the page as source.
export function fnvOfRgba(rgba, width, height)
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
export function canvasDigest(page, selector)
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
export async function serve(folder)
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

let server;
export let base, browser; // set once the server and the browser are up
const servers = []; // every server started, stopped at the end whatever happened

// Headless Chromium on a profile of its own, in the run's scratch folder, driven through a pipe rather than a
// port.
export function launch(profile)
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
export async function openViewer(hash = '', { query = '', viewport = { width: 1280, height: 900 }, context = browser,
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

export async function closeViewer(page)
{
    const problems = [...page.problems];
    await page.close();
    assert.deepEqual(problems, [], 'no console warnings or errors, no failed requests');
}

// The page's clock, in the test's hands: setTimeout and clearTimeout in the page run on window.clock, so that
// waits of seconds (the slideshow's interval, the 300 ms before a picture says it is being painted) take no
// time. clock.advance(ms) runs the timers due by then in their order, letting the page settle (a real task)
// after each; a timer of no delay runs at once, as ever.
export const driveClock = (page) => page.evaluateOnNewDocument(() => {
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
export const advance = (page, ms) => page.evaluate((ms) => window.clock.advance(ms), ms);

// Notes in window.renders each picture asked of the engine workers (its number, and the page's clock then
// when the test drives it) and how many of them have been answered.
export const spyOnRenders = (page) => page.evaluateOnNewDocument(() => {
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
export const rendersDone = (page, count) => page.waitForFunction(
    (count) => window.renders.asked.length >= count && window.renders.answered === window.renders.asked.length,
    { timeout: 20000 }, count);

// Waits until the canvas shows picture n at size (WxH). Polled on a timer: a page whose focus has gone to
// the browser's own controls (Tab past the last control) may get no animation frames.
export function shown(page, n, size = '640x480', timeout = 20000)
{
    return page.waitForFunction((n, size) => {
        const c = document.getElementById('picture');
        return c.dataset.number === String(n) && c.dataset.size === size && !c.hidden &&
               document.getElementById('loading').hidden;
    }, { timeout, polling: 50 }, n, size);
}

export const pictureState = (page) => page.evaluate(() => ({
    ...document.getElementById('picture').dataset,
    hash: location.hash,
    message: document.getElementById('message').textContent,
    digestText: document.getElementById('digest').textContent,
    label: document.getElementById('picture').getAttribute('aria-label'),
    hidden: document.getElementById('picture').hidden,
}));

export async function typeNumber(page, text)
{
    await page.$eval('#number', (box) => {
        box.value = '';
    });
    await page.type('#number', text);
    await page.keyboard.press('Enter');
}

// Pictures first..last at 640 x 480 from a worker of the given engine build, one after another: which
// build it loaded, the lines 'N digest', and the engine's milliseconds for each.
export function fromWorker(page, flavour, first, last)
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

// The numbers of the gallery's thumbnails, once its page is complete.
export const onPage = async (page) => {
    await page.waitForSelector('#gallery[data-complete]', { timeout: 20000 });
    return page.$$eval('#gallery canvas', (cs) => cs.map((c) => Number(c.dataset.number)));
};

// The screen as the page sees it (for full screen), and the window; the session, to change more.
export async function emulateScreen(page, width, height, viewport = { width, height })
{
    const session = await page.createCDPSession();
    await session.send('Emulation.setDeviceMetricsOverride', {
        ...viewport, deviceScaleFactor: 1, mobile: false, screenWidth: width, screenHeight: height,
    });
    return session;
}
