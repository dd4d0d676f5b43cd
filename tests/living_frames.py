"""What the living savers' tests look for in a screenshot ((width, height, RGB bytes)): where
a frame differs from the picture (the clock's box), what the box reads (tesseract), whether a
drifting frame is still the picture (both reduced to 160 x 120), and whether it shows an edge."""
import os
import subprocess
import tempfile


def changed_box(frame, picture):
    """(left, top, right, bottom) around the pixels where frame and picture differ, or None."""
    width, height, a = frame
    b = picture[2]
    if frame[:2] != picture[:2]:
        return None
    rows = [y for y in range(height) if a[3 * y * width:3 * (y + 1) * width] != b[3 * y * width:3 * (y + 1) * width]]
    if not rows:
        return None
    left, right = width, 0
    for y in rows:
        row_a = a[3 * y * width:3 * (y + 1) * width]
        row_b = b[3 * y * width:3 * (y + 1) * width]
        xs = [x for x in range(width) if row_a[3 * x:3 * x + 3] != row_b[3 * x:3 * x + 3]]
        left, right = min(left, xs[0]), max(right, xs[-1] + 1)
    return left, rows[0], right, rows[-1] + 1


def read_text(image, box, margin=8):
    """What tesseract reads in the box of the image (and a margin around it), one line,
    blanks removed."""
    width, height = image[:2]
    left, top = max(0, box[0] - margin), max(0, box[1] - margin)
    right, bottom = min(width, box[2] + margin), min(height, box[3] + margin)
    # The clock's ink is white over its shadow: black on white, as OCR reads best.
    pixels = image[2]
    ink = bytearray()
    for y in range(top, bottom):
        for x in range(left, right):
            p = 3 * (y * width + x)
            ink.append(0 if min(pixels[p], pixels[p + 1], pixels[p + 2]) >= 200 else 255)
    with tempfile.TemporaryDirectory(prefix="skyvale-ocr-") as folder:
        path = os.path.join(folder, "box.pgm")
        with open(path, "wb") as f:
            f.write(b"P5\n%d %d\n255\n" % (right - left, bottom - top) + bytes(ink))
        read = subprocess.run(["tesseract", path, "-", "--psm", "7"], capture_output=True, text=True, timeout=30)
    return "".join(read.stdout.split())


def reduced(image, width=160, height=120):
    """The image averaged down to width x height (each cell the mean of its pixels)."""
    w, h, pixels = image
    out = []
    for j in range(height):
        y0, y1 = j * h // height, (j + 1) * h // height
        for i in range(width):
            x0, x1 = i * w // width, (i + 1) * w // width
            sums = [0, 0, 0]
            for y in range(y0, y1):
                row = 3 * (y * w)
                for x in range(x0, x1):
                    p = row + 3 * x
                    sums[0] += pixels[p]
                    sums[1] += pixels[p + 1]
                    sums[2] += pixels[p + 2]
            n = (y1 - y0) * (x1 - x0)
            out.extend(s // n for s in sums)
    return out


def mean_difference(a, b):
    """The mean absolute difference of two reduced images, in levels."""
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def shows_an_edge(image):
    """True when a border row or column of the image is black throughout: what a window
    moved past its painting's edge would show."""
    w, h, pixels = image

    def black(offsets):
        return all(pixels[p] == pixels[p + 1] == pixels[p + 2] == 0 for p in offsets)
    return any((black([3 * x for x in range(w)]), black([3 * ((h - 1) * w + x) for x in range(w)]),
                black([3 * y * w for y in range(h)]), black([3 * (y * w + w - 1) for y in range(h)])))
