// Every test file beside this one, in one process: they share one server and one browser (viewer_fixture.mjs),
// where node's test runner, given the folder, would start a process, and so a Chromium, for each file. Each
// file still runs alone, with its own browser: node --test tests/web/gallery.test.mjs.
import { readdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
for (const file of readdirSync(here).filter((f) => f.endsWith('.test.mjs')).sort())
    await import(`./${file}`);
