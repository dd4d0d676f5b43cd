// A picture in words, from its packed summary (land kind in bits 0-1, day bit 2, galaxy bit 3, planets
// bit 4, giant bit 5, suns from bit 8): for captions and for the labels of the canvas and thumbnails.

const landWords = { hills: 'Hills', terrain: 'Rolling land', craters: 'A crater field', lake: 'A lake' };

export function describe(summary, landKinds)
{
    const land = landKinds[summary & 3];
    const day = summary & 4, galaxy = summary & 8, planets = summary & 16, giant = summary & 32;
    const suns = summary >> 8;
    const things = [];
    if (planets)
        things.push(giant ? 'a giant body' : 'a big planet and its moons');
    if (suns)
        things.push(suns === 1 ? 'a sun' : 'two suns');
    let text = `${landWords[land] ?? land} ${day ? 'by day' : 'at night'}`;
    if (galaxy)
        text += ' under a galaxy';
    text += things.length ? `, with ${things.join(' and ')}` : ', with no planet and no sun';
    return `${text}.`;
}
