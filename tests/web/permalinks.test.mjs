// Addresses open pictures, bad numbers, sizes and addresses are refused, and the page says what it is doing.
import assert from 'node:assert/strict';
import { cpSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { site, scratch, nativeDigest, canvasDigest, serve, base, browser, openViewer, closeViewer, driveClock, advance,
         spyOnRenders, shown, pictureState, typeNumber } from './viewer_fixture.mjs';

const rangeMessage = 'Image number must be in the range of [0,32767].';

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
