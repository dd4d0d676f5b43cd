// The slideshow's drift: each picture painted 15 % larger than the stage each way, in its own composition
// (the engine paints any size, so what comes into view is painted detail, not enlarged pixels), and shown as
// a canvas 15 % larger than the stage whose transform moves slowly over the picture's time. A CSS transition
// does the moving: sub-pixel, on the compositor, eased in and out.

export const driftMargin = 1.15;
// How far towards an edge a pan goes, of the room there is: a little short of it, so that no rounding ever
// shows the stage behind.
const reach = 0.9;

// The size to paint for a stage of frame device pixels, within the engine's limits.
export function driftSize(frame, limits)
{
    const grow = (v, lo, hi) => Math.min(hi, Math.max(lo, Math.ceil(v * driftMargin)));
    return { width: grow(frame.width, limits.minWidth, limits.maxWidth),
             height: grow(frame.height, limits.minHeight, limits.maxHeight) };
}

// A small integer mix, so that neighbouring numbers move differently.
function mixed(number)
{
    let h = Math.imul(number + 1, 0x9e3779b1);
    h ^= h >>> 15;
    h = Math.imul(h, 0x85ebca6b);
    return (h ^ (h >>> 13)) >>> 0;
}

// Picture number's motion: its kind, and where it starts (from) and ends (to) as { scale, x, y }, scale
// 1..driftMargin (1: the canvas as laid out; driftMargin: the painting at one device pixel a pixel), x and y
// the share (-1..1) of the room to the stage's edge at that scale. A pan, a zoom in or out towards a point
// off the centre, or a pan with a zoom.
export function driftPath(number)
{
    const h = mixed(number);
    const angle = ((h >>> 2) % 8) * Math.PI / 4 + Math.PI / 8;
    const [dx, dy] = [Math.cos(angle) * reach, Math.sin(angle) * reach];
    const centre = { scale: 1, x: 0, y: 0 }, near = { scale: driftMargin, x: dx * 0.6, y: dy * 0.6 };
    switch (h % 4) {
    case 0: // across, a little zoomed in for more room
        return { kind: 'pan', from: { scale: 1.06, x: -dx, y: -dy }, to: { scale: 1.06, x: dx, y: dy } };
    case 1:
        return { kind: 'zoom in', from: centre, to: near };
    case 2:
        return { kind: 'zoom out', from: near, to: centre };
    default:
        return { kind: 'pan and zoom', from: { scale: 1, x: -dx, y: -dy }, to: { scale: driftMargin, x: dx, y: dy } };
    }
}

// The canvas's box, in CSS pixels, for a stage of stage CSS pixels: larger by driftMargin, centred on it.
export function driftBox(stage)
{
    const width = stage.width * driftMargin, height = stage.height * driftMargin;
    return { left: (stage.width - width) / 2, top: (stage.height - height) / 2, width, height };
}

// The transform for a state over that box. The canvas spans the stage's centre ± (scale * driftMargin / 2) of
// the stage, shifted by the translation; the room to the edge is what spans beyond half the stage. Both are
// linear in the transition's progress, so a state inside at both ends stays inside all the way. The shift is
// in shares of the canvas's own box, so that it still fits once the stage is resized.
export function driftTransform({ scale, x, y })
{
    const room = (scale * driftMargin - 1) / 2 / driftMargin * 100;
    return `translate(${x * room}%, ${y * room}%) scale(${scale})`;
}
