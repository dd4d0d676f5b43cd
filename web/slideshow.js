// The slideshow: a new picture every interval, the next one painted while the current one is on show, so
// that each change comes on time. The screen is kept awake (Screen Wake Lock) only while it runs, and only
// when asked for.

export class Slideshow {
    // choose() gives the next number; prepare(number) paints it (a promise); present(prepared) shows it;
    // seconds() is the interval; keepAwake() whether to hold the screen on; changed() follows start and stop.
    constructor({ choose, prepare, present, seconds, keepAwake, changed })
    {
        Object.assign(this, { choose, prepare, present, seconds, keepAwake, changed });
        this.running = false;
        this.ticket = 0;
        this.lock = null;
        document.addEventListener('visibilitychange', () => {
            // A hidden page loses its lock; it is taken again when the page shows.
            if (this.running && document.visibilityState === 'visible')
                this.holdScreen();
        });
    }

    start()
    {
        if (this.running)
            return;
        this.running = true;
        this.changed();
        this.holdScreen();
        this.queue();
    }

    stop()
    {
        if (!this.running)
            return;
        this.running = false;
        ++this.ticket;
        clearTimeout(this.timer);
        this.lock?.release().catch(() => {});
        this.lock = null;
        this.changed();
    }

    queue()
    {
        const ticket = this.ticket;
        const prepared = Promise.resolve(this.choose()).then((number) => this.prepare(number));
        this.timer = setTimeout(async () => {
            const picture = await prepared;
            if (ticket !== this.ticket)
                return;
            this.present(picture);
            this.queue();
        }, this.seconds() * 1000);
    }

    async holdScreen()
    {
        if (!this.keepAwake() || !navigator.wakeLock || this.lock)
            return;
        try {
            const lock = await navigator.wakeLock.request('screen');
            if (this.running && !this.lock) {
                this.lock = lock;
                lock.addEventListener?.('release', () => {
                    if (this.lock === lock)
                        this.lock = null;
                });
            } else {
                lock.release().catch(() => {});
            }
        } catch {
            // Refused (battery saver, a hidden page): the slideshow runs all the same.
        }
    }
}
