"""Pictures for the saver tests under X: screenshots of the display with ImageMagick's
import, and the renderer's BMP and PNG files to compare them with.

import can linger for a second or two after it has written the picture (seen while a
Wine program ends), so the picture is taken as soon as its last byte is there and the
process is reaped later."""
import atexit
import ctypes
import io
import os
import struct
import subprocess

_lingering = []


def _field(stream):
    """The next whitespace-separated header field of a binary PPM, skipping comments."""
    byte = stream.read(1)
    while byte.isspace() or byte == b"#":
        if byte == b"#":
            while byte not in (b"\n", b""):
                byte = stream.read(1)
        byte = stream.read(1)
    field = b""
    while byte and not byte.isspace():
        field += byte
        byte = stream.read(1)
    return field  # the one whitespace byte after the last field is read too, as the format has it


def read_ppm_stream(stream):
    """(width, height, RGB bytes) of one binary PPM read from stream up to its last pixel,
    or None when the stream ends first or holds something else."""
    fields = [_field(stream) for _ in range(4)]
    if fields[0] != b"P6" or fields[3] != b"255" or not fields[1].isdigit() or not fields[2].isdigit():
        return None
    width, height = int(fields[1]), int(fields[2])
    pixels = stream.read(3 * width * height)
    return (width, height, pixels) if len(pixels) == 3 * width * height else None


def screenshot(env, window="root"):
    """(width, height, RGB bytes) of the window (by id or "root") on env's display, or None."""
    global _lingering
    _lingering = [p for p in _lingering if p.poll() is None]
    shot = subprocess.Popen(["import", "-silent", "-window", window, "-depth", "8", "ppm:-"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    picture = read_ppm_stream(shot.stdout)
    shot.stdout.close()
    _lingering.append(shot)
    return picture


@atexit.register
def _reap():
    for p in _lingering:
        try:
            p.wait(timeout=30)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def read_bmp(path):
    """(width, height, RGB bytes, top row first) of a 24-bit BMP file."""
    with open(path, "rb") as f:
        data = f.read()
    offset, width, height, bits = (int.from_bytes(data[10:14], "little"), int.from_bytes(data[18:22], "little"),
                                   int.from_bytes(data[22:26], "little", signed=True),
                                   int.from_bytes(data[28:30], "little"))
    assert data[:2] == b"BM" and bits == 24
    stride = (3 * width + 3) & ~3
    rows = []
    for y in range(abs(height)):
        row = y if height < 0 else abs(height) - 1 - y
        bgr = data[offset + row * stride:offset + row * stride + 3 * width]
        rgb = bytearray(bgr)
        rgb[0::3], rgb[2::3] = bgr[2::3], bgr[0::3]
        rows.append(bytes(rgb))
    return width, abs(height), b"".join(rows)


def read_png(path):
    """(width, height, RGB) of an image file, through ImageMagick."""
    r = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, timeout=60, check=True)
    return read_ppm_stream(io.BytesIO(r.stdout))


def png_text(path):
    """The tEXt chunks of a PNG file, as a dict."""
    with open(path, "rb") as f:
        data = f.read()
    text, at = {}, 8
    while at + 8 <= len(data):
        length, kind = int.from_bytes(data[at:at + 4], "big"), data[at + 4:at + 8]
        if kind == b"tEXt":
            key, _, value = data[at + 8:at + 8 + length].partition(b"\0")
            text[key.decode("latin-1")] = value.decode("latin-1")
        at += 12 + length
    return text


def crop(image, left, top, width, height):
    """(width, height, RGB bytes) of a part of a (width, height, RGB bytes) picture."""
    w, _, pixels = image
    rows = [pixels[3 * ((top + y) * w + left):3 * ((top + y) * w + left + width)] for y in range(height)]
    return width, height, b"".join(rows)


class ExpectedPictures:
    """What a saver should show: the pictures of the renderer under test, each made once,
    as read_bmp gives them."""

    def __init__(self, skyvale, folder):
        self.skyvale = skyvale
        self.folder = folder
        self.made = {}

    def picture(self, number, width, height):
        key = (number, width, height)
        if key not in self.made:
            bmp = os.path.join(self.folder, f"{number}-{width}x{height}.bmp")
            subprocess.run([self.skyvale, "render", str(number), "--size", f"{width}x{height}", "-o", bmp],
                           check=True, stdout=subprocess.DEVNULL)
            self.made[key] = read_bmp(bmp)
            os.remove(bmp)
        return self.made[key]


def mix_weight(before, after, frame):
    """(w, wrong) for a frame caught during a cross-fade from the picture before to the one
    after (each (width, height, RGB bytes)): the weight w (0..256) that explains most of it,
    estimated from its pixels, and how many of its channels differ from the savers' rule at w,
    (before * (256 - w) + after * w + 128) >> 8. None when the pictures cannot tell (sizes
    differ, or they are alike)."""
    a, b, m = before[2], after[2], frame[2]
    if not before[:2] == after[:2] == frame[:2]:
        return None
    ratios = sorted((m[i] - a[i]) / (b[i] - a[i]) for i in range(0, len(a), 7) if abs(b[i] - a[i]) >= 64)
    if not ratios:
        return None
    estimate = max(0, min(256, round(ratios[len(ratios) // 2] * 256)))
    best = None
    for w in sorted(range(max(0, estimate - 2), min(256, estimate + 2) + 1), key=lambda w: abs(w - estimate)):
        mixed = bytes((x * (256 - w) + y * w + 128) >> 8 for x, y in zip(a, b))
        wrong = sum(1 for x, y in zip(mixed, m) if x != y) if mixed != m else 0
        if best is None or wrong < best[1]:
            best = (w, wrong)
        if not wrong:
            break
    return best


def root_pixels(env, width, height):
    """(width, height, red, green and blue masks, pixel values) of the root window's top-left
    width x height, read
    with Xlib's XGetImage: the server's own values, which a screenshot would round to 8 bits."""
    xlib = ctypes.CDLL("libX11.so.6")

    class XImage(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                    ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                    ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]

    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(env["DISPLAY"].encode())
    if not display:
        raise RuntimeError(f"cannot open display {env['DISPLAY']}")
    try:
        root = xlib.XDefaultRootWindow(display)
        image = xlib.XGetImage(display, root, 0, 0, width, height, ctypes.c_ulong(-1).value, 2)  # ZPixmap
        if not image:
            raise RuntimeError("XGetImage of the root window failed")
        i = image.contents
        code = {32: "I", 16: "H"}.get(i.bits_per_pixel)
        if not code:
            raise RuntimeError(f"the root window's image has {i.bits_per_pixel} bits a pixel, not 16 or 32")
        data = ctypes.string_at(i.data, i.bytes_per_line * height)
        order = "<" if i.byte_order == 0 else ">"
        rows = [struct.unpack_from(f"{order}{width}{code}", data, y * i.bytes_per_line) for y in range(height)]
        result = (width, height, i.red_mask, i.green_mask, i.blue_mask, [p for row in rows for p in row])
        return result  # the image's memory goes with this short-lived test process
    finally:
        xlib.XCloseDisplay(display)
