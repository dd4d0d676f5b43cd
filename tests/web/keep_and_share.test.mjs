// Saved PNGs carry the renderer's pixels and text; links copy; favourites and recent pictures are kept.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { crc32, inflateSync } from 'node:zlib';
import { scratch, native, nativeDigest, fnvOfRgba, base, browser, openViewer, closeViewer,
         shown } from './viewer_fixture.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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
