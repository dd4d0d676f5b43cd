// An app that installs, works with no network, and updates to a new build only when there is one.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { cpSync, readFileSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { root, site, scratch, nativeDigest, findNumbers, canvasDigest, serve, launch, openViewer, closeViewer, shown,
         onPage } from './viewer_fixture.mjs';

const updateNotice = 'Updating Skyvale…';

// Notes in page.statuses each text the loading indicator shows, through every load of the page.
async function noteStatuses(page)
{
    page.statuses = [];
    await page.exposeFunction('noteStatus', (text) => page.statuses.push(text));
    await page.evaluateOnNewDocument(() => {
        let last = '';
        new MutationObserver(() => {
            const loading = document.getElementById('loading');
            const text = loading && !loading.hidden ? loading.textContent.trim() : '';
            if (text && text !== last)
                window.noteStatus(text);
            last = text;
        }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    });
}

describe('an app that works offline', () => {
    test('installable; after one visit it loads and paints with no network; a new build replaces the old', async () => {
        const copy = join(scratch, 'site-copy');
        cpSync(site, copy, { recursive: true });
        const own = await serve(copy);
        // The default context: Chromium installs no app from an incognito one.
        const start = Date.now();
        const page = await openViewer('#4242', { at: own.base, before: noteStatuses });
        await shown(page, 4242);
        const firstMs = Date.now() - start;
        const firstPicture = await page.evaluate(() => Number(document.documentElement.dataset.firstPictureMs));
        console.log(`# first load: picture on screen ${firstPicture} ms after the page started (${firstMs} ms ` +
                    'from the test\'s navigation)');
        const session = await page.createCDPSession();
        assert.deepEqual((await session.send('Page.getInstallabilityErrors')).installabilityErrors, [],
                         'Chromium can install it as an app');
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.waitForFunction(() => navigator.serviceWorker.controller);
        const firstCaches = await page.evaluate(() => caches.keys());
        assert.equal(firstCaches.length, 1);
        assert.ok(!page.statuses.includes(updateNotice), `a first visit said ${JSON.stringify(page.statuses)}`);

        // A new build on the server: the next visit paints with it, and only its cache is left.
        writeFileSync(join(copy, 'app.js'), `${readFileSync(join(copy, 'app.js'), 'utf8')}\n` +
                                          'document.documentElement.dataset.build = \'second\';\n');
        execFileSync(join(root, 'scripts', 'serve-web'), ['--stamp', copy]);
        // The server's Last-Modified counts whole seconds: the new worker script must not look as old as the
        // one the browser checked a moment ago, or the server answers "not modified".
        const later = Date.now() / 1000 + 5;
        utimesSync(join(copy, 'sw.js'), later, later);
        await page.reload();
        await page.waitForFunction(() => document.documentElement.dataset.build === 'second', { timeout: 20000 });
        await shown(page, 4242);
        assert.ok(page.statuses.includes(updateNotice), `the page says it is updating (${JSON.stringify(page.statuses)})`);
        const caches = await page.evaluate(() => caches.keys());
        assert.equal(caches.length, 1);
        assert.notEqual(caches[0], firstCaches[0], 'the cache is named by the build');

        // No network at all: the page still loads, and paints the picture, the gallery too.
        own.child.kill();
        await page.setOfflineMode(true);
        await page.goto(`${own.base}?land=lake#777`);
        await shown(page, 777);
        assert.equal(`777 ${await canvasDigest(page, '#picture')}`, nativeDigest(777));
        assert.deepEqual(await onPage(page), findNumbers('--land', 'lake').slice(0, 48));
        await closeViewer(page);
    });

    test('on a network that stalls, the cached build paints at once and no update notice stays', async () => {
        // A server on the site's port that takes connections and answers only the worker script of a new build
        // (the page's check finds the build, whose files then never come), then none at all. The page paints
        // from the cache either way, once the time it waits for a new build is over, and not minutes later.
        const copy = join(scratch, 'site-stalled');
        cpSync(site, copy, { recursive: true });
        const own = await serve(copy);
        const page = await openViewer('#4242', { at: own.base, before: noteStatuses });
        await shown(page, 4242);
        await page.waitForFunction(() => navigator.serviceWorker.controller);
        const port = Number(new URL(own.base).port);
        own.child.kill();
        await new Promise((resolve) => own.child.exitCode === null ? own.child.on('exit', resolve) : resolve());
        writeFileSync(join(copy, 'app.js'), `${readFileSync(join(copy, 'app.js'), 'utf8')}\n` +
                                          'document.documentElement.dataset.build = \'stalled\';\n');
        execFileSync(join(root, 'scripts', 'serve-web'), ['--stamp', copy]);
        const newWorker = readFileSync(join(copy, 'sw.js'));
        const held = [];
        // finds: the page is sure to learn of the new build (the second time its registration is still busy
        // with the install held the first time, and may tell it nothing).
        const cases = [
            { what: 'a server that answers only the new build\'s worker script', answers: (path) => path === '/sw.js',
              finds: true },
            { what: 'then a server that answers nothing', answers: () => false, finds: false },
        ];
        let answering = cases[0].answers;
        const stalled = createServer((request, response) => {
            if (!answering(new URL(request.url, own.base).pathname)) {
                held.push(response);
                return;
            }
            response.writeHead(200, { 'Content-Type': 'text/javascript', 'Cache-Control': 'no-cache' });
            response.end(newWorker);
        });
        await new Promise((resolve) => stalled.listen(port, '127.0.0.1', resolve));
        try {
            for (const { what, answers, finds } of cases) {
                answering = answers;
                page.statuses.length = 0;
                const begun = Date.now();
                // The load itself never ends while a request is held: only the page's own signs are waited for,
                // in the new document (the old one, marked, shows the picture too).
                await page.evaluate(() => { window.beforeReload = true; });
                page.reload().catch(() => {});
                await page.waitForFunction(() => !window.beforeReload, { timeout: 20000, polling: 50 });
                // Once the page knows of the new build, whose install never ends, it paints with its own all the
                // same, the notice gone.
                if (finds) {
                    await page.waitForFunction(
                        (notice) => document.getElementById('loading-text').textContent === notice,
                        { timeout: 20000, polling: 50 }, updateNotice);
                }
                await shown(page, 4242, '640x480');
                const tookMs = Date.now() - begun;
                assert.equal(await page.evaluate(() => document.documentElement.dataset.build), undefined,
                             `${what}: the cached build paints`);
                console.log(`# ${what}: the cached picture on screen, and no notice over it, ${tookMs} ms after the ` +
                            `reload; the page said ${JSON.stringify(page.statuses)}`);
            }
        } finally {
            for (const response of held)
                response.destroy();
            stalled.closeAllConnections();
            stalled.close();
        }
        await page.close();
    });

    test('first visits in a fresh profile never say that a new build is on its way', async () => {
        // A first visit to a gallery page, then a bad address. The second page's first check for a new build
        // can take a second or more when the machine is busy (as here, with the first page's processor slowed
        // down); there is no new build all the same, and nothing may say there is, or load the page again.
        // Three rounds, each in a browser of its own, side by side.
        const round = async (n) => {
            const fresh = await launch(`first-visits-${n}`);
            try {
                const first = await openViewer('', {
                    context: fresh,
                    query: '?land=lake&time=night&page=2&workers=2',
                    before: async (p) => {
                        await (await p.createCDPSession()).send('Emulation.setCPUThrottlingRate', { rate: 4 });
                        await noteStatuses(p);
                    },
                });
                await first.waitForFunction(() => navigator.serviceWorker.controller, { timeout: 20000 });
                const firstStatuses = first.statuses;
                await closeViewer(first);
                const second = await openViewer('#99999', { context: fresh, query: '?workers=2',
                                                             before: noteStatuses });
                await second.waitForFunction(() => !document.getElementById('problem').hidden, { timeout: 20000 });
                assert.ok(await second.evaluate(() => navigator.serviceWorker.controller !== null),
                          'the first visit\'s worker serves the second');
                // The page's own check is over once one asked for after it is (a registration's checks run in turn).
                await second.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
                assert.equal(await second.evaluate(() => performance.getEntriesByType('navigation')[0].type), 'navigate',
                             'the page was not loaded again');
                for (const statuses of [firstStatuses, second.statuses])
                    assert.ok(!statuses.includes(updateNotice), `round ${n}: a page said ${JSON.stringify(statuses)}`);
                await closeViewer(second);
            } finally {
                await fresh.close();
            }
        };
        const failed = (await Promise.allSettled([0, 1, 2].map(round))).find((r) => r.status === 'rejected');
        if (failed)
            throw failed.reason;
    });
});
