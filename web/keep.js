// Favourites and recent pictures, kept in the browser's local storage (in memory only where storage is
// refused, as in some private windows).

const recentLength = 48;

function load(storage, key)
{
    try {
        const list = JSON.parse(storage?.getItem(key) ?? '[]');
        return Array.isArray(list) ? list.filter((n) => Number.isInteger(n) && n >= 0 && n <= 32767) : [];
    } catch {
        return [];
    }
}

export class Keepsakes {
    constructor(storage)
    {
        this.storage = storage;
        this.lists = { favourites: load(storage, 'skyvale.favourites'), recent: load(storage, 'skyvale.recent') };
    }

    save(name)
    {
        try {
            this.storage?.setItem(`skyvale.${name}`, JSON.stringify(this.lists[name]));
        } catch {
            // Storage full or refused: the list lives on for this visit.
        }
    }

    // Newest first.
    list(name)
    {
        return [...this.lists[name]];
    }

    isFavourite(number)
    {
        return this.lists.favourites.includes(number);
    }

    // Adds or removes a favourite; true when it is now a favourite.
    toggleFavourite(number)
    {
        const had = this.isFavourite(number);
        this.lists.favourites = had ? this.lists.favourites.filter((n) => n !== number)
                                    : [number, ...this.lists.favourites];
        this.save('favourites');
        return !had;
    }

    visited(number)
    {
        this.lists.recent = [number, ...this.lists.recent.filter((n) => n !== number)].slice(0, recentLength);
        this.save('recent');
    }
}
