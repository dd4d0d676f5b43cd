// The README's gallery screenshot, and the speed figures it quotes (measured, not asserted).
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { screenshots, native, openViewer, closeViewer, shown, fromWorker } from './viewer_fixture.mjs';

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
