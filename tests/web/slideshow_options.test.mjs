// The slideshow's living options: the drift over a picture painted larger than the stage, the clock, the
// list of pictures to play, and rest on battery.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { driftPath } from '../../web/drift.js';
import { parsePlaylist, Playlist } from '../../web/playlist.js';
import { screenshots, nativeDigest, canvasDigest, openViewer, closeViewer, driveClock, advance, shown,
         emulateScreen } from './viewer_fixture.mjs';

// Records each picture the canvas shows into window.seen.
const watchPictures = (page) => page.evaluate(() => {
    window.seen = [];
    const c = document.getElementById('picture');
    new MutationObserver(() => window.seen.push(Number(c.dataset.number)))
        .observe(c, { attributeFilter: ['data-digest'] });
});
const seenCount = (page, count) => page.waitForFunction((count) => window.seen.length >= count,
                                                        { timeout: 20000 }, count);

async function openOptions(page, interval)
{
    await page.click('#slideshow-options summary');
    await page.select('#interval', interval);
}

// How far the canvas of that id falls short of covering the stage, in CSS pixels, on its worst side
// (0 or less: covered), and its box.
const shortfall = (page, id) => page.evaluate((id) => {
    const c = document.getElementById(id).getBoundingClientRect();
    const s = document.getElementById('stage').getBoundingClientRect();
    return { short: Math.max(c.left - s.left, c.top - s.top, s.right - c.right, s.bottom - c.bottom),
             box: [c.left, c.top, c.width, c.height] };
}, id);

// The drifting canvas's transition seeked through its whole course: the worst shortfall on the way, and the
// boxes at its start and end. It is left paused at its end.
const wholeCourse = (page) => page.evaluate(() => {
    const c = document.getElementById('picture');
    const s = document.getElementById('stage').getBoundingClientRect();
    const [motion] = c.getAnimations().filter((a) => a.transitionProperty === 'transform');
    const duration = motion.effect.getTiming().duration;
    motion.pause();
    let worst = -Infinity;
    const boxes = [];
    for (let i = 0; i <= 40; ++i) {
        motion.currentTime = duration * i / 40;
        const r = c.getBoundingClientRect();
        worst = Math.max(worst, r.left - s.left, r.top - s.top, s.right - r.right, s.bottom - r.bottom);
        boxes.push([r.left, r.top, r.width, r.height]);
    }
    return { worst, duration, start: boxes[0], end: boxes.at(-1) };
});

describe('the slideshow\'s living options', () => {
    test('a list reads as the renderer reads one, and says what is wrong in its words', () => {
        const range = 'Image number must be in the range of [0,32767].';
        for (const [text, expected] of [
            ['7', [7]],
            ['7,12345,100-103', [7, 12345, 100, 101, 102, 103]],
            [' 0032767 , 0 - 1,5,5 ', [32767, 0, 1, 5, 5]],
            ['4-4', [4]],
            ['0-32767', 32768],
            ['1,,2', "a list is numbers and ranges A-B separated by commas: '1,,2'"],
            ['1,', "a list is numbers and ranges A-B separated by commas: '1,'"],
            ['5-3', "a range A-B needs A <= B: '5-3'"],
            ['1-2-3', "a range is two numbers with one dash, A-B: '1-2-3'"],
            ['2,9-', "a range A-B needs a number after the dash: '9-'"],
            ['1,12a', "'12a' is not an image number"],
            ['1 2', "'1 2' is not an image number"],
            ['x-4', "'x' is not an image number"],
            ['-1-5', "'-1-5' is not an image number"],
            ['32768', range],
            ['-1', range],
            ['0-99999999', range],
            ['0-32767,0', 'a playlist takes at most 32768 pictures'],
        ]) {
            const list = parsePlaylist(text, range);
            if (typeof expected === 'string')
                assert.equal(list.error, expected, text);
            else if (typeof expected === 'number')
                assert.equal(list.numbers.length, expected, text);
            else
                assert.deepEqual(list.numbers, expected, text);
        }
        assert.deepEqual(parsePlaylist('  ', range), { empty: true });
        // Shuffled: each round every number once, and a round never starts with the one just shown.
        const seeded = (() => {
            let s = 1;
            return () => (s = (s * 16807) % 2147483647) / 2147483647;
        })();
        const shuffled = new Playlist([1, 2, 3], { shuffle: true, random: seeded });
        const played = Array.from({ length: 60 }, () => shuffled.next());
        for (let round = 0; round < 20; ++round)
            assert.deepEqual(played.slice(round * 3, round * 3 + 3).sort(), [1, 2, 3], `round ${round}`);
        assert.ok(played.every((n, i) => i === 0 || n !== played[i - 1]), 'no picture twice in a row');
        assert.ok(new Set(Array.from({ length: 20 }, (_, r) => played.slice(r * 3, r * 3 + 3).join())).size > 1,
                  'the rounds come in more than one order');
    });

    test('drift: painted 15 % larger than the stage, it moves over time and never shows an edge, also in a ' +
         'cross-fade', async () => {
        // One picture of each motion: a pan, a zoom in, a zoom out, a pan with a zoom.
        const kind = (n) => driftPath(n).kind;
        const numbers = [];
        for (let n = 0; n < 100; ++n) {
            if (!numbers.some((m) => kind(m) === kind(n)))
                numbers.push(n);
        }
        assert.deepEqual(new Set(numbers.map(kind)), new Set(['pan', 'zoom in', 'zoom out', 'pan and zoom']));
        const page = await openViewer(`#${numbers[0]}`, { viewport: { width: 800, height: 600 }, before: driveClock });
        await emulateScreen(page, 800, 600);
        await shown(page, numbers[0]);
        await openOptions(page, '5');
        await page.click('#drift');
        await page.type('#playlist', numbers.join(','));
        await page.click('#slideshow');
        await shown(page, numbers[0], '920x690');
        await watchPictures(page);
        assert.equal(`${numbers[0]} ${await canvasDigest(page, '#picture')}`, nativeDigest(numbers[0], '920x690'),
                     'the larger painting is the picture painted at that size, not an enlargement');
        // It moves by itself, as time goes (the transition runs on the browser's own clock).
        const first = await shortfall(page, 'picture');
        await page.waitForFunction((box) => {
            const r = document.getElementById('picture').getBoundingClientRect();
            return Math.abs(r.left - box[0]) + Math.abs(r.top - box[1]) + Math.abs(r.width - box[2]) > 2;
        }, { timeout: 5000, polling: 50 }, first.box);
        for (const [i, n] of numbers.entries()) {
            if (i > 0) {
                await advance(page, 5000);
                await seenCount(page, i);
                await shown(page, n, '920x690');
                // The one before fades out over it, held where it was, and it covers the stage too.
                assert.equal(await page.$eval('#fade', (f) => f.hidden), false, `picture ${n} fades in`);
                assert.ok((await shortfall(page, 'fade')).short <= 0, `the fading picture before ${n} covers`);
            }
            const course = await wholeCourse(page);
            assert.equal(course.duration, 5000, 'the motion lasts the picture\'s time');
            assert.ok(course.worst <= 0, `picture ${n} (${kind(n)}) always covers the stage (short by ${course.worst})`);
            assert.ok(course.start.some((v, j) => Math.abs(v - course.end[j]) > 20),
                      `picture ${n} (${kind(n)}) moves: ${course.start} to ${course.end}`);
        }
        assert.deepEqual(await page.evaluate(() => window.seen), numbers.slice(1), 'the list plays in turn');
        await page.keyboard.press('Escape');
        await shown(page, numbers[3]);
        assert.deepEqual(await page.$eval('#picture', (c) => [c.className, getComputedStyle(c).transform]),
                         ['', 'none'], 'after the slideshow, the picture as it was asked for');
        await closeViewer(page);
    });

    test('the clock shows the time in the page\'s locale and time zone, written only when its text changes',
         async () => {
             const page = await openViewer('#77', {
                 viewport: { width: 800, height: 600 },
                 before: async (p) => {
                     const session = await p.createCDPSession();
                     await session.send('Emulation.setLocaleOverride', { locale: 'de-DE' });
                     await p.emulateTimezone('Asia/Kolkata');
                 },
             });
             await emulateScreen(page, 800, 600);
             await shown(page, 77);
             await openOptions(page, '300');
             await page.click('#clock-shown');
             await page.select('#clock-format', 'seconds');
             await page.click('#slideshow');
             await shown(page, 77, '800x600');
             // Every write of the clock's text, with the time then.
             const writes = (ms) => page.evaluate(async (ms) => {
                 const clock = document.getElementById('clock');
                 const seen = [];
                 const observer = new MutationObserver(() => seen.push({ text: clock.textContent, at: Date.now() }));
                 observer.observe(clock, { childList: true, characterData: true, subtree: true });
                 seen.push({ text: clock.textContent, at: Date.now() });
                 await new Promise((resolve) => setTimeout(resolve, ms));
                 observer.disconnect();
                 return seen;
             }, ms);
             // Each write is the time then; the text first seen (a moment old, should its timer be late) is
             // at least in the format asked for.
             const expect = (seen, timeStyle, pattern) => {
                 const format = new Intl.DateTimeFormat('de-DE', { timeStyle, timeZone: 'Asia/Kolkata' });
                 for (const [i, { text, at }] of seen.entries()) {
                     assert.match(text, pattern);
                     if (i > 0) {
                         assert.equal(text, format.format(at), `the time at ${new Date(at).toISOString()}`);
                         assert.notEqual(text, seen[i - 1].text, 'written only when it changes');
                     }
                 }
             };
             const withSeconds = await writes(2300);
             expect(withSeconds, 'medium', /^\d\d:\d\d:\d\d$/);
             assert.ok(withSeconds.length >= 3, `a new text every second (${withSeconds.length - 1} writes)`);
             await page.select('#clock-format', 'minutes');
             const minutes = await writes(1200);
             expect(minutes, 'short', /^\d\d:\d\d$/);
             // Near the stage's bottom right-hand corner, whole inside it.
             const [clock, stage] = await page.evaluate(() => ['clock', 'stage']
                 .map((id) => document.getElementById(id).getBoundingClientRect().toJSON()));
             assert.ok(clock.left >= stage.left + stage.width / 2 && clock.top >= stage.top + stage.height / 2 &&
                       clock.right < stage.right && clock.bottom < stage.bottom, 'in the corner');
             await page.keyboard.press('Escape');
             await page.waitForFunction(() => document.getElementById('clock').hidden);
             await closeViewer(page);
         });

    test('the clock moves a little every few minutes, and stays in its corner', async () => {
        const page = await openViewer('#78', { viewport: { width: 800, height: 600 }, before: driveClock });
        await emulateScreen(page, 800, 600);
        await shown(page, 78);
        await openOptions(page, '300');
        await page.click('#clock-shown');
        await page.click('#slideshow');
        await shown(page, 78, '800x600');
        const where = () => page.evaluate(() => {
            const [c, s] = ['clock', 'stage'].map((id) => document.getElementById(id).getBoundingClientRect());
            return { x: c.left, y: c.top, inside: c.left >= s.left + s.width / 2 && c.right < s.right &&
                     c.top >= s.top + s.height / 2 && c.bottom < s.bottom };
        });
        const places = [await where()];
        await advance(page, 2 * 60 * 1000);
        assert.deepEqual(await where(), places[0], 'still for two minutes');
        for (let i = 0; i < 3; ++i) {
            await advance(page, 3 * 60 * 1000);
            places.push(await where());
        }
        assert.ok(places.every((p) => p.inside), 'in the corner, whole');
        for (let i = 1; i < places.length; ++i) {
            const moved = Math.hypot(places[i].x - places[i - 1].x, places[i].y - places[i - 1].y);
            assert.ok(moved >= 3 && moved < 100, `a small move every three minutes (${moved.toFixed(1)} px)`);
        }
        await closeViewer(page);
    });

    test('a bad list is refused with a message; a good one plays in order', async () => {
        const page = await openViewer('#5', { viewport: { width: 640, height: 480 }, before: driveClock });
        await emulateScreen(page, 640, 480);
        await shown(page, 5);
        await openOptions(page, '3');
        for (const [text, said] of [['1,,2', "Play: a list is numbers and ranges A-B separated by commas: '1,,2'."],
                                    ['40000', 'Play: Image number must be in the range of [0,32767].']]) {
            await page.$eval('#playlist', (box) => {
                box.value = '';
            });
            await page.type('#playlist', text);
            await page.click('#slideshow');
            const state = await page.evaluate(() => ({
                said: document.getElementById('playlist-message').textContent,
                invalid: document.getElementById('playlist').getAttribute('aria-invalid'),
                focused: document.activeElement.id,
                playing: document.getElementById('slideshow').getAttribute('aria-pressed'),
            }));
            assert.deepEqual(state, { said, invalid: 'true', focused: 'playlist', playing: 'false' }, text);
        }
        // Typing again clears the refusal; the list then plays from its start, at once, in turn and round.
        await page.$eval('#playlist', (box) => {
            box.value = '';
        });
        await page.type('#playlist', '12, 3,100-101');
        assert.equal(await page.$eval('#playlist-message', (m) => m.textContent), '');
        await watchPictures(page);
        await page.click('#slideshow');
        for (let i = 1; i <= 5; ++i) {
            await seenCount(page, i);
            if (i < 5)
                await advance(page, 3000);
        }
        assert.deepEqual(await page.evaluate(() => window.seen), [12, 3, 100, 101, 12]);
        assert.equal(await page.evaluate(() => location.hash), '#12', 'the address follows');
        await page.keyboard.press('Escape');
        await closeViewer(page);
    });

    test('on battery, no fade, no drift and no seconds; back on mains, all three', async () => {
        const page = await openViewer('#21', {
            viewport: { width: 800, height: 600 },
            before: async (p) => {
                await driveClock(p);
                await p.evaluateOnNewDocument(() => {
                    const battery = new EventTarget();
                    Object.assign(battery, { charging: false, level: 0.5, chargingTime: Infinity,
                                             dischargingTime: 5400 });
                    window.fakeBattery = battery;
                    Navigator.prototype.getBattery = async () => battery;
                });
            },
        });
        await emulateScreen(page, 800, 600);
        await shown(page, 21);
        await openOptions(page, '3');
        await page.click('#drift');
        await page.click('#clock-shown');
        await page.select('#clock-format', 'seconds');
        assert.equal(await page.$eval('#cross-fade', (c) => c.checked), true);
        assert.equal(await page.$eval('#battery-note', (n) => n.hidden), false, 'the page says why');
        await page.type('#playlist', '30,31,32');
        await page.click('#slideshow');
        const state = () => page.evaluate(() => {
            const c = document.getElementById('picture');
            return { size: c.dataset.size, transform: getComputedStyle(c).transform,
                     fading: !document.getElementById('fade').hidden,
                     clock: document.getElementById('clock').textContent };
        });
        await shown(page, 30, '800x600');
        await advance(page, 3000);
        await shown(page, 31, '800x600');
        const resting = await state();
        assert.deepEqual({ ...resting, clock: undefined }, { size: '800x600', transform: 'none', fading: false,
                                                             clock: undefined });
        assert.match(resting.clock, /^\d{1,2}:\d\d(\s[AP]M)?$/u, 'hours and minutes only');
        await page.evaluate(() => {
            window.fakeBattery.charging = true;
            window.fakeBattery.dispatchEvent(new Event('chargingchange'));
        });
        await page.waitForFunction(() => /:\d\d:\d\d/.test(document.getElementById('clock').textContent));
        assert.equal(await page.$eval('#battery-note', (n) => n.hidden), true);
        // The picture prepared meanwhile was painted for the battery; the one after drifts, and fades in.
        await advance(page, 3000);
        await shown(page, 32, '800x600');
        await advance(page, 3000);
        await shown(page, 30, '920x690');
        const awake = await state();
        assert.notEqual(awake.transform, 'none', 'it drifts');
        assert.equal(awake.fading, false, 'no fade from a picture of another size');
        await advance(page, 3000);
        await shown(page, 31, '920x690');
        assert.equal((await state()).fading, true, 'it fades');
        // With drift and the clock on, as people see it.
        mkdirSync(screenshots, { recursive: true });
        await page.screenshot({ path: join(screenshots, 'web-slideshow-drift-clock.png') });
        await page.keyboard.press('Escape');
        await closeViewer(page);
    });

    test('where the system asks for less motion, drift is left out as the cross-fade is', async () => {
        const page = await openViewer('#21', {
            viewport: { width: 800, height: 600 },
            before: async (p) => {
                await driveClock(p);
                await p.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
            },
        });
        await emulateScreen(page, 800, 600);
        await shown(page, 21);
        await openOptions(page, '3');
        await page.click('#drift');
        await page.type('#playlist', '30,31');
        await page.click('#slideshow');
        await shown(page, 30, '800x600');
        await advance(page, 3000);
        await shown(page, 31, '800x600');
        assert.equal(await page.$eval('#picture', (c) => getComputedStyle(c).transform), 'none');
        await page.keyboard.press('Escape');
        await closeViewer(page);
    });
});
