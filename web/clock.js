// The slideshow's clock: the time in the user's locale (hours and minutes, or with seconds), near a corner of
// the stage, moving a little every few minutes so that it never burns into a screen. Its text is written only
// when it changes, on a timer set for that moment, never on every frame.

const moveEvery = 3 * 60 * 1000;
// Offsets from the corner, in ems of the clock's own size, taken in turn.
const places = [[0, 0], [0.6, 0.25], [0.15, 0.6], [0.75, 0.7], [0.35, 0.1], [0.9, 0.45]];

export class Clock {
    constructor(element)
    {
        this.element = element;
        this.running = false;
        this.seconds = false;
        this.place = 0;
    }

    start(seconds)
    {
        this.seconds = seconds;
        this.format = this.formatter();
        if (this.running)
            return this.tick();
        this.running = true;
        this.element.hidden = false;
        this.tick();
        this.moveLater();
        return undefined;
    }

    stop()
    {
        if (!this.running)
            return;
        this.running = false;
        clearTimeout(this.tickTimer);
        clearTimeout(this.moveTimer);
        this.element.hidden = true;
    }

    formatter()
    {
        return new Intl.DateTimeFormat(undefined, this.seconds ? { timeStyle: 'medium' } : { timeStyle: 'short' });
    }

    tick()
    {
        clearTimeout(this.tickTimer);
        const now = Date.now();
        const text = this.format.format(now);
        if (this.element.textContent !== text)
            this.element.textContent = text;
        // Just past the next second or minute, when the text may change.
        const unit = this.seconds ? 1000 : 60000;
        this.tickTimer = setTimeout(() => this.tick(), unit - (now % unit) + 20);
    }

    moveLater()
    {
        this.moveTimer = setTimeout(() => {
            this.place = (this.place + 1) % places.length;
            const [x, y] = places[this.place];
            this.element.style.transform = `translate(${-x}em, ${-y}em)`;
            this.moveLater();
        }, moveEvery);
    }
}
