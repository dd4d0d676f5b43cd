// The gallery: the contact sheet's thumbnails, and filters that find what skyvale find finds.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { scratch, native, findNumbers, fnvOfRgba, canvasDigest, openViewer, closeViewer, shown, pictureState,
         onPage } from './viewer_fixture.mjs';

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
