// The keyboard reaches everything, focus shows, and axe finds nothing.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { here, openViewer, closeViewer, shown } from './viewer_fixture.mjs';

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
