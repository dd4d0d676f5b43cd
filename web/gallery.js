// The gallery: every picture, page by page, filtered as `skyvale find` filters, or the favourites or the
// recent pictures; thumbnails painted by a pool of engine workers. Its state lives in the address's query.
import { filterNames, largestNumber, parseNumber, readGallery, writeGallery } from './address.js';
import { describe } from './describe.js';

const thumb = { width: 160, height: 120 }; // the contact sheet's default thumbnails
const pageSize = 48;
const $ = (id) => document.getElementById(id);

// A filter value as a test of a packed summary.
const filterTests = {
    land: (value, kinds) => (s) => (s & 3) === kinds.indexOf(value),
    time: (value) => (s) => Boolean(s & 4) === (value === 'day'),
    galaxy: (value) => (s) => Boolean(s & 8) === (value === 'yes'),
    planets: (value) => (s) => Boolean(s & 16) === (value === 'yes'),
    giant: () => (s) => Boolean(s & 32),
    suns: (value) => (s) => s >> 8 === Number(value),
};

export class Gallery {
    // open(number) shows a picture; keep holds the favourites and recent pictures.
    constructor({ engines, facts, keep, open })
    {
        Object.assign(this, { engines, facts, keep, open });
        this.form = $('filters');
        this.list = $('gallery');
        this.status = $('gallery-status');
        this.summaries = null; // a promise of every picture's packed summary (Int32Array), made on first need
        this.ticket = 0;
        const land = this.form.elements.land;
        facts.landKinds.forEach((name) => land.add(new Option(name, name)));
        for (const option of this.form.querySelectorAll('option'))
            option.dataset.label = option.textContent;
        this.state = readGallery(location.search, facts.landKinds);
        this.reflect();
        this.wire();
    }

    wire()
    {
        this.form.addEventListener('submit', (event) => event.preventDefault());
        this.form.addEventListener('change', () => this.fromForm());
        this.form.elements.from.addEventListener('input', () => this.checkFrom());
        this.form.addEventListener('reset', () => setTimeout(() => this.fromForm()));
        for (const button of document.querySelectorAll('[data-collection]')) {
            button.addEventListener('click', () => this.change({ collection: button.dataset.collection, page: 1 }));
        }
        $('gallery-reset').addEventListener('click', () => {
            this.change({ collection: 'all', filters: {}, from: 0, page: 1 });
        });
        $('page-previous').addEventListener('click', () => this.change({ page: this.state.page - 1 }));
        $('page-next').addEventListener('click', () => this.change({ page: this.state.page + 1 }));
        window.addEventListener('popstate', () => {
            this.state = readGallery(location.search, this.facts.landKinds);
            this.reflect();
            this.show();
        });
    }

    // The From box: a picture number, or empty for 0; false (and the box marked) otherwise.
    checkFrom()
    {
        const box = this.form.elements.from;
        const ok = box.value.trim() === '' || parseNumber(box.value) !== null;
        if (ok)
            box.removeAttribute('aria-invalid');
        else
            box.setAttribute('aria-invalid', 'true');
        $('filter-message').textContent = ok ? '' : 'From takes a picture number, 0 to 32767.';
        return ok;
    }

    fromForm()
    {
        if (!this.checkFrom())
            return;
        const filters = {};
        for (const name of filterNames) {
            if (this.form.elements[name].value)
                filters[name] = this.form.elements[name].value;
        }
        this.change({ filters, from: parseNumber(this.form.elements.from.value) ?? 0, page: 1 });
    }

    change(part)
    {
        this.state = { ...this.state, ...part };
        history.replaceState(history.state, '', `${location.pathname}${writeGallery(location.search, this.state)}` +
                                                `${location.hash}`);
        this.reflect();
        this.show();
    }

    // The controls as the state says.
    reflect()
    {
        const { collection, filters, from } = this.state;
        for (const button of document.querySelectorAll('[data-collection]'))
            button.setAttribute('aria-pressed', String(button.dataset.collection === collection));
        this.form.hidden = collection !== 'all';
        for (const name of filterNames)
            this.form.elements[name].value = filters[name] ?? '';
        this.form.elements.from.value = from ? String(from) : '';
        this.checkFrom();
    }

    allSummaries()
    {
        this.summaries ??= (async () => {
            const total = largestNumber + 1;
            const slice = Math.ceil(total / this.engines.size);
            const parts = await Promise.all(Array.from({ length: this.engines.size }, (_, i) => {
                const first = i * slice;
                return this.engines.ask({ kind: 'summaries', first, last: Math.min(total, first + slice) - 1 });
            }));
            const all = new Int32Array(total);
            parts.forEach((part, i) => all.set(part.summaries, i * slice));
            return all;
        })();
        return this.summaries;
    }

    test(filters)
    {
        const checks = Object.entries(filters).map(([name, value]) => filterTests[name](value, this.facts.landKinds));
        return checks.length ? (s) => checks.every((check) => check(s)) : null;
    }

    // The numbers the gallery shows: an array, or { from, count } for the unfiltered catalogue.
    async numbers()
    {
        const { collection, filters, from } = this.state;
        if (collection !== 'all')
            return this.keep.list(collection);
        const test = this.test(filters);
        if (!test)
            return { from, count: largestNumber + 1 - from };
        const all = await this.allSummaries();
        const numbers = [];
        for (let n = from; n <= largestNumber; ++n) {
            if (test(all[n]))
                numbers.push(n);
        }
        return numbers;
    }

    // The gallery's pictures as a list, for a slideshow within it.
    async pictures()
    {
        const numbers = await this.numbers();
        return Array.isArray(numbers) ? numbers : Array.from({ length: numbers.count }, (_, i) => numbers.from + i);
    }

    // Each choice that would match no picture, with the other filters as they are, is greyed out and says so;
    // so filters that contradict one another cannot be chosen.
    async markChoices()
    {
        const all = await this.allSummaries();
        const { filters, from } = this.state;
        let greyed = false;
        for (const name of filterNames) {
            for (const option of this.form.elements[name].options) {
                if (!option.value)
                    continue;
                const test = this.test({ ...filters, [name]: option.value });
                let count = 0;
                for (let n = from; n <= largestNumber; ++n)
                    count += test(all[n]) ? 1 : 0;
                option.disabled = count === 0 && filters[name] !== option.value;
                option.textContent = count ? option.dataset.label : `${option.dataset.label} (none)`;
                greyed ||= count === 0;
            }
        }
        $('filter-note').hidden = !greyed;
    }

    thumbnail(number)
    {
        const item = document.createElement('li');
        const button = document.createElement('button');
        button.type = 'button';
        button.setAttribute('aria-label', `Picture ${number}`);
        const canvas = document.createElement('canvas');
        canvas.width = thumb.width;
        canvas.height = thumb.height;
        canvas.dataset.number = number;
        const label = document.createElement('span');
        label.textContent = number;
        button.append(canvas, label);
        button.addEventListener('click', () => this.open(number));
        item.append(button);
        return { item, button, canvas };
    }

    async show()
    {
        const ticket = ++this.ticket;
        this.engines.clear('thumbnail');
        const start = performance.now();
        delete this.list.dataset.complete;
        this.list.classList.add('stale');
        this.status.textContent = 'Finding the pictures…';
        const found = await this.numbers();
        if (ticket !== this.ticket)
            return;
        const count = Array.isArray(found) ? found.length : found.count;
        const pages = Math.max(1, Math.ceil(count / pageSize));
        const page = Math.min(this.state.page, pages);
        const first = (page - 1) * pageSize;
        const onPage = Array.from({ length: Math.max(0, Math.min(pageSize, count - first)) },
                                  (_, i) => (Array.isArray(found) ? found[first + i] : found.from + first + i));
        const cells = onPage.map((n) => this.thumbnail(n));
        this.list.replaceChildren(...cells.map((c) => c.item));
        this.list.classList.remove('stale');
        this.showEmpty(count);
        const what = this.state.collection === 'all'
            ? (this.test(this.state.filters) ? `${count.toLocaleString('en-US')} pictures match`
                                             : `${count.toLocaleString('en-US')} pictures from ${found.from}`)
            : `${count} ${this.state.collection === 'favourites' ? 'favourites' : 'recent pictures'}`;
        this.status.textContent = count ? `${what}: ${first + 1}–${first + onPage.length}, page ${page} of ${pages}`
                                        : what;
        $('page-previous').disabled = page <= 1;
        $('page-next').disabled = page >= pages;
        if (this.state.collection === 'all')
            this.markChoices();
        await Promise.all(cells.map(async ({ button, canvas }) => {
            const number = Number(canvas.dataset.number);
            const answer = await this.engines.ask({ kind: 'thumbnail', number, ...thumb });
            if (!answer || ticket !== this.ticket || !answer.ok)
                return;
            canvas.getContext('2d').putImageData(
                new ImageData(new Uint8ClampedArray(answer.pixels), thumb.width, thumb.height), 0, 0);
            canvas.dataset.digest = answer.digest;
            button.setAttribute('aria-label', `Picture ${number}: ${describe(answer.summary, this.facts.landKinds)}`);
        }));
        if (ticket !== this.ticket)
            return;
        const ms = performance.now() - start;
        Object.assign(this.list.dataset, { complete: 'true', ms: ms.toFixed(1), workers: this.engines.size });
        $('gallery-timing').textContent = `${onPage.length} thumbnails painted in ${Math.round(ms)} ms by ` +
                                          `${this.engines.size} engine workers.`;
    }

    showEmpty(count)
    {
        const { collection } = this.state;
        $('gallery-empty').hidden = count > 0;
        $('gallery-empty-text').textContent =
            collection === 'favourites' ? 'No favourites yet. Press “☆ Keep” under a picture to keep it here.'
            : collection === 'recent' ? 'No recent pictures yet: the pictures you open appear here.'
            : 'No picture matches these filters from this number on.';
        $('gallery-reset').textContent = collection === 'all' ? 'Clear the filters' : 'Show all pictures';
    }
}
