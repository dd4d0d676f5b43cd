// Full screen at the screen's size, and the slideshow: its interval, its wake lock, its end.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { screenshots, nativeDigest, findNumbers, canvasDigest, openViewer, closeViewer, driveClock, advance,
         spyOnRenders, rendersDone, shown, pictureState } from './viewer_fixture.mjs';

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
