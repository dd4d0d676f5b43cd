// The pictures the page paints are the renderer's bytes, from the box and from either engine build.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { native, nativeDigest, findNumbers, canvasDigest, openViewer, closeViewer, shown, pictureState, typeNumber,
         fromWorker } from './viewer_fixture.mjs';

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
