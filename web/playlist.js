// The slideshow's own list of pictures, written as the renderer and the savers take one ("7,12345,100-120":
// numbers and ranges A-B separated by commas, in the same words when it is wrong), played in turn or
// shuffled.

export const largestPlaylist = 32768;

// The numbers of one item, or a text saying what is wrong. rangeMessage is the engine's own words for a
// number outside 0..32767.
function readSpan(item, rangeMessage)
{
    const dash = item.indexOf('-');
    // A leading dash is a negative number: outside the range.
    const parts = dash <= 0 ? [item] : item.split('-');
    if (parts.length > 2)
        return `a range is two numbers with one dash, A-B: '${item}'`;
    if (parts.length === 2 && parts[1].trim() === '')
        return `a range A-B needs a number after the dash: '${item}'`;
    const numbers = [];
    for (const part of parts.map((p) => p.trim())) {
        const m = /^(-?)(\d+)$/.exec(part);
        if (!m)
            return `'${part}' is not an image number`;
        if (m[1] || !/^0*\d{1,5}$/.test(m[2]) || Number(m[2]) > 32767)
            return rangeMessage;
        numbers.push(Number(m[2]));
    }
    const [first, last = first] = numbers;
    return first <= last ? { first, last } : `a range A-B needs A <= B: '${item}'`;
}

// { numbers } for a list (spaces around its items allowed, as a page's field invites them), { empty } for a
// field left blank, or { error } saying what is wrong.
export function parsePlaylist(text, rangeMessage)
{
    if (text.trim() === '')
        return { empty: true };
    const numbers = [];
    for (const item of text.trim().split(',').map((i) => i.trim())) {
        if (item === '')
            return { error: `a list is numbers and ranges A-B separated by commas: '${text.trim()}'` };
        const span = readSpan(item, rangeMessage);
        if (typeof span === 'string')
            return { error: span };
        if (numbers.length + span.last - span.first + 1 > largestPlaylist)
            return { error: `a playlist takes at most ${largestPlaylist} pictures` };
        for (let n = span.first; n <= span.last; ++n)
            numbers.push(n);
    }
    return { numbers };
}

// Plays numbers in turn, or with shuffle in a new random order each round (random() in [0, 1)), the first
// of a round never the last of the one before when there are two or more.
export class Playlist {
    constructor(numbers, { shuffle = false, random = Math.random } = {})
    {
        Object.assign(this, { numbers, shuffle, random });
        this.round = [];
        this.last = undefined;
    }

    next()
    {
        if (this.round.length === 0)
            this.round = this.shuffle ? this.shuffled() : [...this.numbers];
        this.last = this.round.shift();
        return this.last;
    }

    shuffled()
    {
        const order = [...this.numbers];
        for (let i = order.length - 1; i > 0; --i) {
            const j = Math.floor(this.random() * (i + 1));
            [order[i], order[j]] = [order[j], order[i]];
        }
        if (order.length > 1 && order[0] === this.last) {
            const other = order.findIndex((n) => n !== this.last);
            if (other > 0)
                [order[0], order[other]] = [order[other], order[0]];
        }
        return order;
    }
}
