// The viewer: one picture, fitted to the window, with its permalink; full screen and a slideshow; the
// gallery below. The address (#N or #N@WxH) is the source of truth for the picture shown: every way of
// choosing a picture sets it, and the hashchange that follows paints it, so back and forward just work.
import { catalogue, decoded, largestNumber, localDate, parseNumber, parsePicture, parseSize, permalink, sameSize,
         sizeText } from './address.js';
import { Power } from './battery.js';
import { build } from './build.js';
import { Clock } from './clock.js';
import { describe } from './describe.js';
import { driftBox, driftPath, driftSize, driftTransform } from './drift.js';
import { Gallery } from './gallery.js';
import { Keepsakes } from './keep.js';
import { Playlist, parsePlaylist } from './playlist.js';
import { rgbPng } from './png.js';
import { EnginePool } from './pool.js';
import { Slideshow } from './slideshow.js';

const $ = (id) => document.getElementById(id);
const stage = $('stage');
const canvas = $('picture');
const fade = $('fade');
const numberBox = $('number');
const sizeChoice = $('size-choice');
const sizeOther = $('size-other');
const message = $('message');
const loading = $('loading');
const slideshowButton = $('slideshow');
const playlistBox = $('playlist');

// ?workers=N sets the gallery's pool (for measuring); ?engine=portable asks for the build without SIMD.
const query = new URLSearchParams(location.search);
const workerCount = (() => {
    const asked = Number.parseInt(query.get('workers'), 10);
    return asked >= 1 && asked <= 64 ? asked : navigator.hardwareConcurrency || 4;
})();
const flavour = query.get('engine') === 'portable' ? 'portable' : undefined;
// The picture has a worker of its own, so that a gallery page in progress never holds it up.
const pictureEngine = new EnginePool(1, flavour);
let galleryEngines = null; // started once the first picture is on its way

const keep = new Keepsakes(globalThis.localStorage);
let facts = null; // what the engine says of itself
let gallery = null;
let chosen = null; // the picture the address names: { number, width, height }
let shown = null; // { number, width, height, image } on the canvas
let paintCount = 0; // counts pictures asked for; answers to older ones are dropped
let asked = null; // the last picture asked for the canvas: { number, width, height, drift }

const sizeMessage = () => {
    const s = facts.sizes;
    return `A size is width x height, from ${s.minWidth} to ${s.maxWidth} wide and ${s.minHeight} to ` +
           `${s.maxHeight} high, such as 1920x1080.`;
};

function screenSize()
{
    const ratio = window.devicePixelRatio || 1;
    return { width: Math.round(screen.width * ratio), height: Math.round(screen.height * ratio) };
}

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const isFullscreen = () => document.fullscreenElement === stage;

// The size a picture is painted at: the screen's, in device pixels, in full screen (the nearest the engine
// supports); else the one asked for.
function paintedSize(picture)
{
    if (!isFullscreen())
        return { width: picture.width, height: picture.height };
    const { width, height } = screenSize();
    const s = facts.sizes;
    return { width: clamp(width, s.minWidth, s.maxWidth), height: clamp(height, s.minHeight, s.maxHeight) };
}

let entering = false; // true while the slideshow asks for full screen, which it starts in

// What the canvas should be painted with for picture: its painted size, and larger, drifting, while a
// slideshow with drift runs or is starting (off on battery, and where the system asks for less motion,
// as the cross-fade is).
const lessMotion = window.matchMedia?.('(prefers-reduced-motion: reduce)');
function wantedJob(picture)
{
    const drifting = (slideshow.running || entering) && $('drift').checked && !power.onBattery && !lessMotion?.matches;
    if (!drifting)
        return { number: picture.number, ...paintedSize(picture), drift: false };
    const ratio = window.devicePixelRatio || 1;
    const frame = isFullscreen() ? screenSize()
                                 : { width: Math.round(stage.clientWidth * ratio),
                                     height: Math.round(stage.clientHeight * ratio) };
    return { number: picture.number, ...driftSize(frame, facts.sizes), drift: true };
}

// ---- Messages and states ----

function mark(field, bad)
{
    if (bad)
        field.setAttribute('aria-invalid', 'true');
    else
        field.removeAttribute('aria-invalid');
}

function clearMarks()
{
    message.textContent = '';
    for (const field of [numberBox, sizeChoice, sizeOther])
        mark(field, false);
}

// A refusal of what the controls ask: the field is marked, the picture stays.
function refuse(text, field)
{
    message.textContent = text;
    mark(field, true);
    field.focus();
}

let toastTimer = 0;
function toast(text)
{
    clearTimeout(toastTimer);
    $('toast').textContent = text;
    toastTimer = setTimeout(() => {
        $('toast').textContent = '';
    }, 4000);
}

function busy(text)
{
    $('loading-text').textContent = text;
    loading.hidden = false;
    stage.classList.add('busy');
}

function idle()
{
    loading.hidden = true;
    stage.classList.remove('busy');
}

// The address names no picture: say so in place of the picture.
function addressProblem(problem)
{
    ++paintCount;
    idle();
    shown = null;
    canvas.hidden = true;
    fade.hidden = true;
    message.textContent = '';
    const where = `The address “${decoded(location.hash)}”`;
    if (problem.error === 'number') {
        numberBox.value = problem.text;
        mark(numberBox, true);
        $('problem-text').textContent = `${where} names no picture. ${facts.rangeMessage}`;
    } else {
        sizeChoice.value = 'other';
        sizeOther.hidden = false;
        sizeOther.value = problem.text;
        mark(sizeOther, true);
        $('problem-text').textContent = `${where} asks for a size that cannot be painted. ${sizeMessage()}`;
    }
    $('problem').hidden = false;
    document.title = 'Skyvale: no such picture';
    $('description').textContent = '';
    for (const id of ['favourite', 'copy-link', 'save'])
        $(id).disabled = true;
}

// ---- The picture ----

function fit()
{
    const style = getComputedStyle(stage);
    const room = {
        width: stage.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
        height: stage.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom),
    };
    const scale = Math.max(0, Math.min(room.width / canvas.width, room.height / canvas.height));
    for (const c of [canvas, fade]) {
        if (c.classList.contains('drifting'))
            continue;
        c.style.width = `${Math.floor(canvas.width * scale)}px`;
        c.style.height = `${Math.floor(canvas.height * scale)}px`;
    }
    if (shown?.drift)
        placeDrifting(canvas, driftBox(stageBox()));
}

// The whole stage, which a drifting picture covers, in CSS pixels.
const stageBox = () => ({ width: stage.clientWidth, height: stage.clientHeight });

function placeDrifting(c, box)
{
    c.classList.add('drifting');
    Object.assign(c.style, { left: `${box.left}px`, top: `${box.top}px`, width: `${box.width}px`,
                             height: `${box.height}px` });
}

function stopDrifting(c)
{
    c.classList.remove('drifting');
    Object.assign(c.style, { left: '', top: '', transform: '', transition: '' });
}

// Sets the drift going over seconds: from the first state of the picture's path to the last.
function drift(number, seconds)
{
    const { from, to } = driftPath(number);
    placeDrifting(canvas, driftBox(stageBox()));
    canvas.style.transition = 'none';
    canvas.style.transform = driftTransform(from);
    canvas.getBoundingClientRect();
    canvas.style.transition = `transform ${seconds}s ease-in-out, opacity 0.2s`;
    canvas.style.transform = driftTransform(to);
}

// Paints picture.number at its size (the screen's in full screen). remember: it goes into the recent list.
async function paint(picture, { remember = true } = {})
{
    const ticket = ++paintCount;
    $('problem').hidden = true;
    const job = wantedJob(picture);
    asked = job;
    const slow = setTimeout(() => busy(`Painting picture ${job.number} at ${job.width} x ${job.height}…`), 300);
    // A picture asked for and not yet started is past wanting: only the newest is painted. The slideshow's
    // next picture, prepared ahead, is left alone.
    pictureEngine.clear('shown');
    const answer = await pictureEngine.ask({ kind: 'render', ...job }, { tag: 'shown' });
    clearTimeout(slow);
    if (!answer || ticket !== paintCount)
        return;
    present(job, answer, { remember });
}

let fadeTimer = 0;
function present(job, answer, { remember = false, crossFade = false } = {})
{
    ++paintCount;
    idle();
    const { number, width, height } = job;
    if (!answer.ok) {
        message.textContent = `Picture ${number} at ${width} x ${height} could not be painted: there is not ` +
                              'enough memory. A smaller size may work.';
        return;
    }
    asked = job;
    if (crossFade && shown && sameSize(shown, job) && Boolean(shown.drift) === Boolean(job.drift)) {
        // The old picture on top, fading out over the new one; a drifting one held where it is.
        fade.width = width;
        fade.height = height;
        fade.getContext('2d').putImageData(shown.image, 0, 0);
        clearTimeout(fadeTimer);
        if (job.drift) {
            placeDrifting(fade, driftBox(stageBox()));
            fade.style.transform = getComputedStyle(canvas).transform;
        } else {
            stopDrifting(fade);
        }
        fade.style.transition = 'none';
        fade.style.opacity = '1';
        fade.hidden = false;
        fade.getBoundingClientRect();
        fade.style.transition = '';
        fade.style.opacity = '0';
        fadeTimer = setTimeout(() => {
            fade.hidden = true;
        }, 1100);
    }
    const image = new ImageData(new Uint8ClampedArray(answer.pixels), width, height);
    canvas.width = width;
    canvas.height = height;
    canvas.getContext('2d').putImageData(image, 0, 0);
    canvas.hidden = false;
    shown = { number, width, height, image, recipe: answer.recipe, drift: Boolean(job.drift) };
    if (job.drift)
        drift(number, slideshow.seconds());
    else
        stopDrifting(canvas);
    fit();
    const words = describe(answer.summary, facts.landKinds);
    Object.assign(canvas.dataset, { number, size: sizeText(job), digest: answer.digest, renderMs: answer.ms.toFixed(2) });
    canvas.setAttribute('aria-label', `Picture ${number}: ${words}`);
    document.title = `Skyvale ${number}`;
    $('description').textContent = `Picture ${number}. ${words}`;
    $('digest').textContent = `${number} ${answer.digest}`;
    const engineName = facts.flavour === 'simd' ? 'WebAssembly SIMD' : 'portable WebAssembly';
    $('painted').textContent = `${width} x ${height} in ${Math.round(answer.ms)} ms by the ${engineName} engine, ` +
                               `Skyvale ${facts.version}`;
    for (const id of ['favourite', 'copy-link', 'save'])
        $(id).disabled = false;
    showFavourite();
    numberBox.value = String(number);
    if (remember) {
        keep.visited(number);
        if (gallery?.state.collection === 'recent')
            gallery.show();
    }
    if (!document.documentElement.dataset.firstPictureMs)
        document.documentElement.dataset.firstPictureMs = performance.now().toFixed(0);
}

function showFavourite()
{
    const kept = shown && keep.isFavourite(shown.number);
    $('favourite').setAttribute('aria-pressed', String(Boolean(kept)));
    $('favourite').textContent = kept ? '★ Kept' : '☆ Keep';
}

function reflectSize(size)
{
    if (sameSize(size, catalogue)) {
        sizeChoice.value = 'catalogue';
    } else if (sameSize(size, screenSize())) {
        sizeChoice.value = 'screen';
    } else {
        sizeChoice.value = 'other';
        sizeOther.value = sizeText(size);
    }
    sizeOther.hidden = sizeChoice.value !== 'other';
}

// The size the controls ask for, or null (the refusal shown).
function chosenSize()
{
    if (sizeChoice.value === 'catalogue')
        return catalogue;
    const field = sizeChoice.value === 'screen' ? sizeChoice : sizeOther;
    const size = parseSize(sizeChoice.value === 'screen' ? sizeText(screenSize()) : sizeOther.value, facts.sizes);
    if (!size)
        refuse(sizeMessage(), field);
    return size;
}

// Shows a picture by setting the address; the hashchange paints it. Steps taken before it arrives start
// from this picture.
function openPicture(picture)
{
    chosen = picture;
    const link = permalink(picture);
    if (location.hash === link)
        route();
    else
        location.hash = link;
}

function openNumber(number)
{
    const size = chosenSize();
    if (size)
        openPicture({ number, ...size });
}

function step(delta)
{
    const from = chosen ? chosen.number : 0;
    openNumber((from + delta + largestNumber + 1) % (largestNumber + 1));
}

async function pictureOfTheDay()
{
    return (await pictureEngine.ask({ kind: 'pictureOfTheDay', ...localDate() })).number;
}

async function route()
{
    const picture = parsePicture(location.hash, facts.sizes);
    if (picture.empty) {
        // No address: today's picture, under its own permalink.
        const number = await pictureOfTheDay();
        history.replaceState(history.state, '', `${location.pathname}${location.search}#${number}`);
        return route();
    }
    if (picture.error)
        return addressProblem(picture);
    clearMarks();
    chosen = picture;
    reflectSize(picture);
    numberBox.value = String(picture.number);
    return paint(picture);
}

async function save()
{
    if (!shown)
        return;
    const { number, width, height, image, recipe } = shown;
    const png = await rgbPng(image.data, width, height, {
        Title: `Skyvale ${number}`,
        Software: `Skyvale ${facts.version}`,
        Skyvale: recipe,
    });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(png);
    link.download = sameSize(shown, catalogue) ? `Skyvale${number}.png` : `Skyvale${number}-${width}x${height}.png`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

async function copyLink()
{
    if (!chosen)
        return;
    const link = `${location.origin}${location.pathname}${permalink(chosen)}`;
    try {
        await navigator.clipboard.writeText(link);
        toast(`Link copied: ${link}`);
    } catch {
        toast(`Copy this link: ${link}`);
    }
}

// ---- Full screen and the slideshow ----

async function toggleFullscreen()
{
    if (document.fullscreenElement)
        return document.exitFullscreen();
    try {
        await stage.requestFullscreen({ navigationUI: 'hide' });
    } catch {
        toast('This browser did not allow full screen.');
    }
    return undefined;
}

function randomNumber(numbers)
{
    const current = shown?.number;
    for (;;) {
        const n = numbers ? numbers[Math.floor(Math.random() * numbers.length)]
                          : Math.floor(Math.random() * (largestNumber + 1));
        if (n !== current || (numbers && numbers.length < 2))
            return n;
    }
}

let playlist = null; // the slideshow's own list while it runs with one

// The list in its field: { numbers }, { empty }, or { error } (said under the field, which is marked).
function readPlaylist()
{
    const list = parsePlaylist(playlistBox.value, facts.rangeMessage);
    const problem = list.error ? `Play: ${list.error.replace(/\.?$/, '.')}` : '';
    $('playlist-message').textContent = problem;
    mark(playlistBox, Boolean(problem));
    return list;
}

// The address follows the slideshow without adding to the history; back still leaves the slideshow's page.
function followInAddress(number)
{
    chosen = { ...(chosen ?? catalogue), number };
    history.replaceState(history.state, '', `${location.pathname}${location.search}${permalink(chosen)}`);
}

const slideshow = new Slideshow({
    choose: async () => {
        if (playlist)
            return playlist.next();
        const numbers = $('within-gallery').checked ? await gallery.pictures() : null;
        return randomNumber(numbers?.length ? numbers : null);
    },
    prepare: async (number) => {
        const job = wantedJob({ ...(chosen ?? catalogue), number });
        return { job, answer: await pictureEngine.ask({ kind: 'render', ...job }) };
    },
    present: ({ job, answer }) => {
        present(job, answer, { crossFade: $('cross-fade').checked && !power.onBattery });
        followInAddress(job.number);
    },
    seconds: () => Number($('interval').value),
    keepAwake: () => $('keep-awake').checked,
    changed: () => showSlideshowState(),
});

function showSlideshowState()
{
    slideshowButton.setAttribute('aria-pressed', String(slideshow.running));
    slideshowButton.textContent = slideshow.running ? '■ Stop slideshow' : '▶ Slideshow';
    stage.classList.toggle('playing', slideshow.running);
    document.documentElement.dataset.slideshow = slideshow.running ? 'running' : 'stopped';
}

async function startSlideshow()
{
    if (!shown)
        return;
    const list = readPlaylist();
    if (list.error) {
        $('slideshow-options').open = true;
        playlistBox.focus();
        return;
    }
    playlist = list.numbers ? new Playlist(list.numbers, { shuffle: $('shuffle').checked }) : null;
    if (playlist)
        followInAddress(playlist.next()); // the list from its start, at once
    if (!document.fullscreenElement) {
        entering = true;
        try {
            await stage.requestFullscreen({ navigationUI: 'hide' });
        } catch {
            // Refused: the slideshow runs in the window.
        }
        entering = false;
    }
    slideshow.start();
    showClock();
    repaint();
}

function stopSlideshow()
{
    slideshow.stop();
    showClock();
    if (!isFullscreen())
        repaint();
}

// The picture on show painted again if it is not as it should be now (the size asked for or the screen's,
// drifting or not), the picture the address names; else nothing.
function repaint()
{
    if (!chosen || !shown) // nothing on show (a bad address): nothing to paint again
        return;
    const now = asked ?? shown;
    const job = wantedJob(chosen);
    if (now.number !== job.number || !sameSize(now, job) || now.drift !== job.drift)
        paint(chosen, { remember: false });
}

const clock = new Clock($('clock'));

// The clock while the slideshow runs, if asked for; seconds if asked for and not on battery.
function showClock()
{
    if (slideshow.running && $('clock-shown').checked)
        clock.start($('clock-format').value === 'seconds' && !power.onBattery);
    else
        clock.stop();
}

const power = new Power(() => {
    $('battery-note').hidden = !power.onBattery;
    showClock();
});

// ---- Wiring ----

function wire()
{
    $('picture-form').addEventListener('submit', (event) => {
        event.preventDefault();
        const number = parseNumber(numberBox.value);
        if (number === null)
            refuse(facts.rangeMessage, numberBox);
        else
            openNumber(number);
    });
    numberBox.addEventListener('input', () => mark(numberBox, false));
    sizeOther.addEventListener('input', () => mark(sizeOther, false));
    sizeOther.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
            event.preventDefault();
            $('picture-form').requestSubmit();
        }
    });
    $('random').addEventListener('click', () => openNumber(Math.floor(Math.random() * (largestNumber + 1))));
    $('today').addEventListener('click', async () => openNumber(await pictureOfTheDay()));
    $('problem-today').addEventListener('click', async () => {
        clearMarks();
        reflectSize(catalogue);
        openNumber(await pictureOfTheDay());
    });
    $('previous').addEventListener('click', () => step(-1));
    $('next').addEventListener('click', () => step(1));
    $('save').addEventListener('click', save);
    $('copy-link').addEventListener('click', copyLink);
    $('favourite').addEventListener('click', () => {
        if (!shown)
            return;
        const kept = keep.toggleFavourite(shown.number);
        showFavourite();
        toast(kept ? `Picture ${shown.number} is in your favourites.` : `Picture ${shown.number} left your favourites.`);
        if (gallery?.state.collection === 'favourites')
            gallery.show();
    });
    $('fullscreen').addEventListener('click', toggleFullscreen);
    stage.addEventListener('dblclick', toggleFullscreen);
    slideshowButton.addEventListener('click', () => (slideshow.running ? stopSlideshow() : startSlideshow()));
    $('to-gallery').addEventListener('click', () => {
        $('gallery-view').scrollIntoView({ behavior: 'smooth' });
        $('gallery-view').focus({ preventScroll: true });
    });
    sizeChoice.addEventListener('change', () => {
        mark(sizeChoice, false);
        sizeOther.hidden = sizeChoice.value !== 'other';
        if (sizeChoice.value === 'other')
            sizeOther.focus();
        else if (chosen)
            openNumber(chosen.number);
    });
    document.addEventListener('keydown', (event) => {
        if (event.altKey || event.ctrlKey || event.metaKey)
            return;
        if (event.key === 'Escape' && (slideshow.running || isFullscreen())) {
            // The browser leaves full screen on Escape itself; this also covers a slideshow in the window.
            stopSlideshow();
            if (isFullscreen())
                document.exitFullscreen();
            return;
        }
        if (event.target.closest('input, select, textarea'))
            return;
        const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
        const actions = {
            ArrowLeft: () => step(-1),
            ArrowRight: () => step(1),
            f: toggleFullscreen,
            s: save,
        };
        if (actions[key] && !(event.shiftKey && key.startsWith('Arrow'))) {
            event.preventDefault();
            actions[key]();
        }
    });
    document.addEventListener('fullscreenchange', () => {
        // The picture again, at the screen's size or back at the one asked for.
        if (!isFullscreen() && slideshow.running)
            stopSlideshow();
        else
            repaint();
        fit();
    });
    for (const id of ['clock-shown', 'clock-format'])
        $(id).addEventListener('change', showClock);
    playlistBox.addEventListener('input', () => {
        $('playlist-message').textContent = '';
        mark(playlistBox, false);
    });
    // A list changed while the slideshow runs plays from its start next; a bad one leaves the old one.
    for (const field of [playlistBox, $('shuffle')]) {
        field.addEventListener('change', () => {
            const list = readPlaylist();
            if (slideshow.running && !list.error)
                playlist = list.numbers ? new Playlist(list.numbers, { shuffle: $('shuffle').checked }) : null;
        });
    }
    playlistBox.addEventListener('keydown', (event) => {
        if (event.key === 'Enter')
            readPlaylist();
    });
    new ResizeObserver(fit).observe(stage);
    window.addEventListener('hashchange', route);
}

// ---- New builds ----

// Set once a build newer than this page's is on its way: it settles only should that build fail to take over
// (this build it is, then); else the page loads again as the new build.
let newBuild = null;
const updateNotice = 'Updating Skyvale…';

// The build a worker serves, or null when it does not say.
function workerBuild(worker)
{
    return new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = ({ data }) => resolve(data);
        worker.postMessage('build', [channel.port2]);
        setTimeout(() => resolve(null), 2000);
    });
}

// Loads this page again if the worker serves another build: once per build, so that a worker that keeps
// saying so cannot make the page load for ever. True when it does.
async function reloadIfServedBy(worker)
{
    const serving = await workerBuild(worker);
    if (!serving || serving === build || sessionStorage.getItem('skyvale.reloaded-for') === serving)
        return false;
    sessionStorage.setItem('skyvale.reloaded-for', serving);
    busy(updateNotice);
    location.reload();
    return true;
}

// How long a page waits for a new build to take over before it goes on with its own, from the cache: a network
// that stalls can hold the new build's files for minutes, and its install with them.
const newBuildPatienceMs = 5000;

// A new build installing or installed: the page says so and, once it has taken over, loads again as it (its
// worker loads open pages again itself, unless this page was not yet open to it).
function awaitNewBuild(worker)
{
    busy(updateNotice);
    const takenOver = (async () => {
        await new Promise((resolve) => {
            const settle = () => {
                if (worker.state === 'activated' || worker.state === 'redundant')
                    resolve();
            };
            worker.addEventListener('statechange', settle);
            settle();
        });
        if (worker.state === 'activated' && await reloadIfServedBy(worker))
            await new Promise(() => {});
    })();
    newBuild = (async () => {
        await Promise.race([takenOver, new Promise((resolve) => setTimeout(resolve, newBuildPatienceMs))]);
        // It failed to install, or this page is not it even after loading again, or it is slow to come: this
        // build carries on (one that takes over later still loads the page again as itself).
        if ($('loading-text').textContent === updateNotice)
            idle();
    })();
}

// With a worker from an earlier visit, a newer build may be on the server, or may have taken over just after
// this page was served. Only then does the page say it is updating: checking the server for one may take a
// while (a busy machine, a slow network), and this build, served from the cache, is the one to paint with
// until a new one is found. On a first visit the worker installing is this page's own build.
async function watchForNewBuilds()
{
    if (!('serviceWorker' in navigator))
        return;
    const earlier = navigator.serviceWorker.controller;
    try {
        const registration = await navigator.serviceWorker.register('sw.js');
        if (!earlier)
            return;
        const coming = registration.installing || registration.waiting;
        if (coming)
            awaitNewBuild(coming);
        registration.addEventListener('updatefound', () => awaitNewBuild(registration.installing));
        const checked = registration.update().catch(() => {}); // offline: the cached build it is
        if (!coming && await reloadIfServedBy(earlier))
            newBuild = new Promise(() => {});
        await checked;
    } catch {
        // No worker allowed (a private window, say): the network's build it is.
    }
}

async function start()
{
    watchForNewBuilds();
    try {
        await pictureEngine.ready;
    } catch (error) {
        idle();
        message.textContent = `The picture engine could not be started (${error.message}). Check the ` +
                              'connection and load the page again.';
        return;
    }
    facts = await pictureEngine.ask({ kind: 'facts' });
    // A new build found by now is painted with instead of this one; the check goes on meanwhile.
    if (newBuild)
        await newBuild;
    document.documentElement.dataset.engine = facts.flavour;
    busy('Painting the first picture…');
    const screenOption = sizeChoice.querySelector('option[value="screen"]');
    const here = screenSize();
    screenOption.textContent = `This screen (${here.width} x ${here.height})`;
    screenOption.disabled = !parseSize(sizeText(here), facts.sizes);
    wire();
    await route();
    galleryEngines = new EnginePool(workerCount, flavour);
    await galleryEngines.ready;
    gallery = new Gallery({
        engines: galleryEngines,
        facts,
        keep,
        open: (number) => {
            openNumber(number);
            window.scrollTo({ top: 0 });
            canvas.focus({ preventScroll: true });
        },
    });
    gallery.show();
}

start();
