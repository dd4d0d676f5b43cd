"""X servers for the tests: Xvfb, or a real Xorg server with its dummy driver and two
heads of different sizes side by side (1024 x 768, then 800 x 600 to its right).
Each server takes the first free display from a number on and says, through
-displayfd, that it is ready, so that a display someone else's server answers on is
never taken for ours."""
import os
import select
import signal
import subprocess
import time

PRIMARY = (0, 0, 1024, 768)
SECOND = (1024, 0, 800, 600)
DESKTOP_W, DESKTOP_H = 1824, 768
# One of the dummy driver's own modes for the second head.
SECOND_MODE = "800x600"
XORG_CONF = f"""
Section "ServerFlags"
    Option "AutoAddDevices" "off"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual {DESKTOP_W} {DESKTOP_H}
        Modes "1024x768"
    EndSubSection
EndSection
"""


class Fatal(Exception):
    pass


def start_server(command, first=170):
    """Starts the X server command (without its display) on the first free display from
    first on: (process, display name). Raises Fatal when none starts."""
    for n in range(first, first + 200):
        if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
            continue
        read_end, write_end = os.pipe()
        server = subprocess.Popen([*command, f":{n}", "-displayfd", str(write_end)], pass_fds=(write_end,),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        said = b""
        deadline = time.time() + 15
        while time.time() < deadline and not said.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.time()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                break
            said += chunk
        os.close(read_end)
        if said.strip() == str(n).encode():
            return server, f":{n}"
        server.kill()
        server.wait()
    raise Fatal(f"could not start {command[0]}")


class Servers:
    def __init__(self, work, first_display=170):
        self.work = work
        self.first = first_display
        self.running = []

    def start(self, command):
        """Starts command (without its display) on the first free display; its name."""
        server, display = start_server(command, self.first)
        self.running.append(server)
        return display

    def start_two_head_xorg(self):
        conf = os.path.join(self.work, "xorg.conf")
        with open(conf, "w") as f:
            f.write(XORG_CONF)
        conf_dir = os.path.join(self.work, "xorg.conf.d")
        os.makedirs(conf_dir, exist_ok=True)
        display = self.start(["Xorg", "-config", conf, "-configdir", conf_dir, "-logfile",
                              os.path.join(self.work, "Xorg.log"), "-noreset", "-nolisten", "tcp"])
        env = dict(os.environ, DISPLAY=display)
        try:
            for args in (["--addmode", "DUMMY1", SECOND_MODE],
                         ["--output", "DUMMY1", "--mode", SECOND_MODE, "--right-of", "DUMMY0"], []):
                subprocess.run(["xrandr", *args], env=env, stdout=subprocess.DEVNULL, check=True, timeout=30)
        except subprocess.CalledProcessError as e:
            raise Fatal(f"xrandr could not light the second head: {e}")
        return display

    def close(self):
        for server in self.running:
            server.send_signal(signal.SIGTERM)
            try:
                server.wait(timeout=5)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
        self.running = []
