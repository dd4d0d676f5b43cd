"""A real headless sway for tests: outputs of chosen sizes, run as a temporary unprivileged
user when the tests run as root (sway refuses root), with its own runtime folder, so that
runs side by side never meet.

    with SwaySession("wallpaper", [(1024, 768), (800, 600)]) as sway:
        sway.swaymsg("output", "HEADLESS-1", "bg", "/tmp/x.png", "fill")
        width, height, rgb = sway.screenshot("HEADLESS-1")
        client = sway.popen(["build/skyvale-wayland", "--verbose"], stdout=subprocess.PIPE)

Programs run through run() and popen() run as the session's user with the session's
environment (WAYLAND_DISPLAY, SWAYSOCK, XDG_RUNTIME_DIR): the files they read must be
readable by everyone, and the files they write belong in sway.folder."""
import glob
import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from waiting import wait_for  # noqa: E402  (tests/waiting.py)

HEADLESS = {"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}


def read_ppm(data):
    """(width, height, RGB bytes) of a binary PPM held in data, or None."""
    parts = []
    at = 0
    while len(parts) < 4:
        while at < len(data) and data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.find(b"\n", at) + 1 or len(data)
            continue
        end = at
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        if end == at:
            return None
        parts.append(data[at:end])
        at = end
    at += 1  # the one whitespace byte after the header
    if parts[0] != b"P6" or parts[3] != b"255" or not parts[1].isdigit() or not parts[2].isdigit():
        return None
    width, height = int(parts[1]), int(parts[2])
    pixels = data[at:at + 3 * width * height]
    return (width, height, pixels) if len(pixels) == 3 * width * height else None


class SwaySession:
    """Starts sway with one output per entry of sizes ((width, height) in pixels), named
    HEADLESS-1, HEADLESS-2, ... in order. name tells parallel users apart (a few letters).

    backend "x11" runs sway's outputs as windows on a virtual X server of its own instead
    (X11-1, X11-2, ...): its outputs can be removed, which headless ones cannot be."""

    def __init__(self, name, sizes, config="", backend="headless"):
        self.backend = backend
        self.xvfb = None
        self.windows = []  # the X11 backend's output windows, in the order the outputs came
        self.root = os.geteuid() == 0
        self.user = f"skyvale-{name}-{os.getpid()}"[:32] if self.root else pwd.getpwuid(os.geteuid()).pw_name
        self.folder = tempfile.mkdtemp(prefix=f"skyvale-sway-{name}-")
        self.runtime = os.path.join(self.folder, "runtime")
        self.process = None
        self.uid = os.geteuid()
        self.gid = os.getegid()
        self._user_made = False
        try:
            self._start(sizes, config)
        except BaseException:
            self.stop()
            raise

    def _start(self, sizes, config):
        if self.root:
            made = subprocess.run(["useradd", "-M", "-d", self.folder, "-s", "/bin/sh", self.user],
                                  capture_output=True, text=True)
            if made.returncode != 0:
                raise RuntimeError(f"useradd {self.user}: {made.stderr.strip()}")
            self._user_made = True
            info = pwd.getpwnam(self.user)
            self.uid, self.gid = info.pw_uid, info.pw_gid
        os.makedirs(self.runtime, mode=0o700)
        with open(os.path.join(self.folder, "config"), "w") as f:
            # Nothing of its own on screen: no bar, no borders, no wallpaper helper.
            f.write("default_border none\ndefault_floating_border none\nfocus_follows_mouse no\n"
                    "seat * hide_cursor 0\n" + config + "\n")
        os.chmod(self.folder, 0o755)
        os.chown(self.runtime, self.uid, self.gid)
        # The savers run on mains whatever machine runs the tests: a power-supply class with
        # no battery.
        power = os.path.join(self.folder, "power_supply")
        os.mkdir(power)
        self.base_env = {"HOME": self.folder, "PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": self.runtime,
                         "LANG": "C.UTF-8", **HEADLESS, "WLR_HEADLESS_OUTPUTS": str(max(1, len(sizes))),
                         "SKYVALE_POWER_SUPPLY": power}
        self.prefix = "HEADLESS"
        if self.backend == "x11":
            self._start_xvfb()
            self.prefix = "X11"
            self.base_env.update(WLR_BACKENDS="x11", DISPLAY=self.display, WLR_X11_OUTPUTS=str(max(1, len(sizes))))
        self.log = open(os.path.join(self.folder, "sway.log"), "w")
        self.process = subprocess.Popen(["sway", *os.environ.get("SWAY_TEST_FLAGS", "").split(), "-c", os.path.join(self.folder, "config")], env=self.base_env,
                                        stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                        **self._as_user())
        sockets = wait_for(lambda: self.process.poll() is not None or (
            glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock")) and
            glob.glob(os.path.join(self.runtime, "wayland-*.lock"))), 15)
        if self.process.poll() is not None or not sockets:
            raise RuntimeError(f"sway did not start:\n{self.sway_log()[-2000:]}")
        display = sorted(os.path.basename(p)[:-5] for p in glob.glob(os.path.join(self.runtime, "wayland-*.lock")))
        self.env = dict(self.base_env, WAYLAND_DISPLAY=display[0],
                        SWAYSOCK=glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))[0])
        if not wait_for(lambda: self.swaymsg("-t", "get_version").returncode == 0, 10):
            raise RuntimeError("sway does not answer on its IPC socket")
        if self.backend == "x11":
            self.windows = self._x_windows()
        for index, (width, height) in enumerate(sizes):
            self.set_mode(f"{self.prefix}-{index + 1}", width, height)

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-ac",
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def _x_windows(self):
        """The top-level windows on the X server, oldest first."""
        tree = subprocess.run(["xwininfo", "-root", "-children"], env={"DISPLAY": self.display},
                              capture_output=True, text=True).stdout
        return sorted(int(line.split()[0], 16) for line in tree.splitlines() if line.strip().startswith("0x"))

    def _as_user(self):
        return {"user": self.uid, "group": self.gid, "extra_groups": []} if self.root else {}

    def sway_log(self):
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return f.read()

    def run(self, argv, timeout=30, **kwargs):
        """Runs argv to its end as the session's user; a CompletedProcess (text unless told)."""
        kwargs.setdefault("capture_output", True)
        kwargs.setdefault("text", True)
        return subprocess.run(argv, env=dict(self.env, **kwargs.pop("env", {})), timeout=timeout,
                              **self._as_user(), **kwargs)

    def popen(self, argv, **kwargs):
        """Starts argv as the session's user; the caller ends it (stop() ends what is left)."""
        return subprocess.Popen(argv, env=dict(self.env, **kwargs.pop("env", {})), **self._as_user(), **kwargs)

    def swaymsg(self, *args):
        return self.run(["swaymsg", *args], timeout=10)

    def command(self, text):
        """A sway command; raises with sway's answer when it fails."""
        done = self.swaymsg(text)
        if done.returncode != 0:
            raise RuntimeError(f"swaymsg {text!r}: {done.stdout.strip()} {done.stderr.strip()}")
        return done.stdout

    def outputs(self):
        """sway's own account of its outputs (get_outputs), a list of dicts."""
        done = self.swaymsg("-r", "-t", "get_outputs")
        return json.loads(done.stdout) if done.returncode == 0 else []

    def output_names(self):
        return [o["name"] for o in self.outputs()]

    def set_mode(self, output, width, height, scale=1):
        """Sets an output's size in pixels (and scale) and waits until sway reports it."""
        self.command(f"output {output} mode {width}x{height} scale {scale}")

        def applied():
            for o in self.outputs():
                mode = o.get("current_mode") or {}
                if o["name"] == output and (mode.get("width"), mode.get("height")) == (width, height) and \
                        o.get("scale") == scale:
                    return True
            return False
        if not wait_for(applied, 5):
            raise RuntimeError(f"sway did not set {output} to {width}x{height} at scale {scale}")

    def add_output(self, width, height):
        """Creates a new headless output of that size; returns its name."""
        before = set(self.output_names())
        windows = self._x_windows() if self.backend == "x11" else []
        self.command("create_output")
        if self.backend == "x11":
            new = wait_for(lambda: [w for w in self._x_windows() if w not in windows], 5)
            self.windows += new or []
        added = wait_for(lambda: set(self.output_names()) - before, 5)
        if not added:
            raise RuntimeError("create_output made no output")
        name = sorted(added)[0]
        self.set_mode(name, width, height)
        return name

    def remove_output(self, name):
        """Takes an output away as a monitor pulled out would (X11 backend only: sway 1.7 can
        neither unplug nor disable a headless output). Its window is closed."""
        if self.backend != "x11":
            raise RuntimeError("headless outputs cannot be removed: use backend='x11'")
        index = int(name.rsplit("-", 1)[1]) - 1
        window = self.windows[index]
        # wlroots takes WM_DELETE_WINDOW; the one in Debian 12 fails to intern its atoms on Xvfb
        # and compares with 0, so both are sent.
        closer = ("import ctypes, sys\n"
                  "x = ctypes.CDLL('libX11.so.6')\n"
                  "x.XOpenDisplay.restype = ctypes.c_void_p\n"
                  "x.XOpenDisplay.argtypes = [ctypes.c_char_p]\n"
                  "x.XInternAtom.restype = ctypes.c_ulong\n"
                  "x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]\n"
                  "class M(ctypes.Structure):\n"
                  "    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),\n"
                  "                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong),\n"
                  "                ('message_type', ctypes.c_ulong), ('format', ctypes.c_int),\n"
                  "                ('data', ctypes.c_long * 5), ('pad', ctypes.c_long * 12)]\n"
                  "x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,\n"
                  "                         ctypes.c_void_p]\n"
                  "x.XFlush.argtypes = [ctypes.c_void_p]\n"
                  "d = x.XOpenDisplay(sys.argv[1].encode())\n"
                  "for atom in (x.XInternAtom(d, b'WM_DELETE_WINDOW', 0), 0):\n"
                  "    m = M(type=33, window=int(sys.argv[2]), format=32,\n"
                  "          message_type=x.XInternAtom(d, b'WM_PROTOCOLS', 0))\n"
                  "    m.data[0] = atom\n"
                  "    x.XSendEvent(d, m.window, 0, 0, ctypes.byref(m))\n"
                  "x.XFlush(d)\n")
        subprocess.run(["python3", "-c", closer, self.display, str(window)], check=True)
        if not wait_for(lambda: name not in self.output_names(), 5):
            raise RuntimeError(f"{name} is still there after its window was closed")

    def screenshot(self, output, cursor=False):
        """(width, height, RGB bytes) of what the output shows now (grim -o), the pointer
        drawn in with cursor, or None."""
        try:
            done = self.run(["grim", *(["-c"] if cursor else []), "-t", "ppm", "-o", output, "-"], timeout=20,
                            text=False)
        except subprocess.TimeoutExpired:
            return None
        return read_ppm(done.stdout) if done.returncode == 0 else None

    def type_keys(self, text, settle_ms=0):
        """Types text through a virtual keyboard (wtype). The keyboard is new to the seat:
        settle_ms gives clients time to take it before the keys come."""
        return self.run(["wtype", "-s", str(settle_ms), text], timeout=10)

    def kill_compositor(self):
        """Ends sway at once, as a crash would."""
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def stop(self):
        """Ends sway and everything the session's user still runs, and removes the user."""
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self._user_made:
            # Whatever the user still runs was started here: end it by its process ID.
            left = subprocess.run(["ps", "-u", self.user, "-o", "pid="], capture_output=True,
                                  text=True).stdout.split()
            for pid in left:
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except ProcessLookupError:
                    pass
            if left:
                wait_for(lambda: not subprocess.run(["ps", "-u", self.user, "-o", "pid="], capture_output=True,
                                                     text=True).stdout.split(), 5)
            subprocess.run(["userdel", self.user], capture_output=True)
            self._user_made = False
        if hasattr(self, "log"):
            self.log.close()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
