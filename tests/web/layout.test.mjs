// The picture comes first: it fits the window, whole and centred, on a laptop, a phone and a 4K screen.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { screenshots, openViewer, closeViewer, shown } from './viewer_fixture.mjs';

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
