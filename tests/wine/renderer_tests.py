"""skyvale.exe, the renderer cross-built for Windows, against the native renderer and
the golden manifest."""
import concurrent.futures
import os
import subprocess
import time

import x_pictures
from wine_harness import GOLDEN, check


def renderer_tests(s):
    """skyvale.exe, the renderer cross-built for Windows, paints what the native one does."""
    r = s.windows_renderer("render", 12345, "-o", "win12345.bmp")
    check(r.returncode == 0, "skyvale.exe render 12345 exits 0", r.stderr.strip())
    made = os.path.join(s.out, "win12345.bmp")
    same = os.path.exists(made) and open(made, "rb").read() == open(s.render(12345), "rb").read()
    check(same, "skyvale.exe render 12345 writes the native renderer's file byte for byte")
    r = s.windows_renderer("hash", "100-131", "--jobs", 3)
    native = subprocess.run([s.args.renderer, "hash", "100-131"], stdout=subprocess.PIPE, text=True,
                            stderr=subprocess.DEVNULL, check=True, timeout=60).stdout
    check(r.returncode == 0 and r.stdout.replace("\r\n", "\n") == native,
          "skyvale.exe hash 100-131 on three threads prints the native digests")
    # Names outside any code page, through the wide command line and file APIs.
    utf8 = dict(s.env, LANG="C.UTF-8")
    os.makedirs(os.path.join(s.out, "日本"), exist_ok=True)
    wide = lambda *args: subprocess.run(["wine", s.exe, *args], env=utf8, cwd=s.out, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, timeout=120)
    r = wide("render", "12345", "-o", "日本\\x.bmp")
    made = os.path.join(s.out, "日本", "x.bmp")
    check(r.returncode == 0 and os.path.exists(made) and open(made, "rb").read() == open(s.render(12345), "rb").read(),
          "skyvale.exe render 12345 -o 日本\\x.bmp writes there", r.stderr.strip())
    r = wide("render", "1-2", "-d", "Ελλάδα2")
    check(r.returncode == 0 and sorted(os.listdir(os.path.join(s.out, "Ελλάδα2"))) == ["Skyvale1.bmp", "Skyvale2.bmp"],
          "skyvale.exe render 1-2 -d Ελλάδα2 makes the folder and its files", r.stderr.strip())
    # PNG through Windows' own imaging component: the native renderer's pixels and text
    # chunks, for one picture and for a range painted on several threads (each its own COM).
    pngs = [("render", "12345", "-o", "win12345.png"), ("render", "5-6", "--size", "800x600", "--format", "png",
                                                         "-d", "pngs", "--jobs", "2")]
    made = [("win12345.png", 12345, "640x480"), (os.path.join("pngs", "Skyvale5-800x600.png"), 5, "800x600"),
            (os.path.join("pngs", "Skyvale6-800x600.png"), 6, "800x600")]
    said = [s.windows_renderer(*args) for args in pngs]
    for name, number, size in made:
        path = os.path.join(s.out, name)
        native = os.path.join(s.renders, f"{number}-{size}.png")
        subprocess.run([s.args.renderer, "render", str(number), "--size", size, "-o", native], check=True,
                       stdout=subprocess.DEVNULL, timeout=60)
        wrong = [f"exit {r.returncode}: {r.stderr.strip()[-200:]}" for r in said if r.returncode != 0]
        if not wrong and not os.path.exists(path):
            wrong.append("no file")
        if not wrong:
            if x_pictures.read_png(path) != x_pictures.read_png(native):
                wrong.append("its pixels are not the native renderer's")
            if x_pictures.png_text(path) != x_pictures.png_text(native):
                wrong.append(f"text {x_pictures.png_text(path)} for {x_pictures.png_text(native)}")
        check(not wrong, f"skyvale.exe writes {name} as the native renderer's PNG of picture {number} at {size}, "
              "pixels and text", "; ".join(wrong))
    # A read-only file is never replaced.
    read_only = os.path.join(s.out, "ro.bmp")
    with open(read_only, "w") as f:
        f.write("kept")
    os.chmod(read_only, 0o444)
    r = s.windows_renderer("render", 7, "-o", "ro.bmp")
    check(r.returncode == 1 and "cannot write 'ro.bmp': Permission denied" in r.stderr and
          open(read_only).read() == "kept" and (os.stat(read_only).st_mode & 0o222) == 0,
          "skyvale.exe keeps a read-only file: exit 1, Permission denied", r.stderr.strip())
    os.chmod(read_only, 0o644)



def manifest_tests(s):
    """skyvale.exe paints every picture of the golden manifest, at its size, as recorded."""
    entries = []
    with open(os.path.join(GOLDEN, "manifest.txt")) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                entries.append(line.split())

    # One run per size, hashing that size's list: a Wine process takes longer to start
    # than a picture takes to paint.
    sizes = {}
    for entry in entries:
        sizes.setdefault(entry[2] if len(entry) > 2 else "640x480", []).append(entry)

    def digests(size):
        numbers = ",".join(e[0] for e in sizes[size])
        r = s.windows_renderer("hash", numbers, "--size", size)
        # skyvale.exe always writes to stderr once it runs (progress, or why it failed);
        # nothing at all there is a Wine start-up that failed under load: try it again.
        if r.returncode != 0 and not r.stderr.strip():
            r = s.windows_renderer("hash", numbers, "--size", size)
        if r.returncode != 0:
            return [f"exit {r.returncode}: {r.stderr.strip()[-300:]}"] * len(sizes[size])
        return r.stdout.splitlines()

    t0 = time.time()
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        got = dict(zip(sizes, pool.map(digests, sizes)))
    wrong = []
    for size, listed in sizes.items():
        lines = got[size] + [""] * max(0, len(listed) - len(got[size]))
        wrong += [f"{' '.join(e)}: {g}" for e, g in zip(listed, lines) if g.strip() != " ".join(e[:2])]
        if len(got[size]) > len(listed):
            wrong.append(f"{size}: {len(got[size]) - len(listed)} lines more than asked for")
    check(not wrong, f"skyvale.exe hashes the {len(entries)} pictures of the golden manifest as recorded "
          f"({time.time() - t0:.0f} s)", "; ".join(wrong[:5]))
