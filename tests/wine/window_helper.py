"""window_helper.exe asked from the tests: one `window_helper.exe serve` process per Wine
prefix and display answers every question (where a window is, what it says). A Wine
program takes a tenth of a second of processor time to start, and the tests ask several
times a second while they wait for a window."""
import os
import select
import subprocess
import time

END = b"\x1f"


class WindowHelper:
    def __init__(self, command, env):
        """command: the loader and window_helper.exe; env: the prefix's and display's."""
        self.command, self.env = list(command), env
        self.process = None
        self.buffer = b""

    def _start(self):
        self.process = subprocess.Popen([*self.command, "serve"], env=self.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.buffer = b""

    def ask(self, *args, timeout=15.0):
        """What the command printed, when it exits 0; else None. A helper that does not answer
        within timeout is ended (and says so), and the next question starts another."""
        if any("\t" in str(a) or "\n" in str(a) for a in args):
            raise ValueError(f"window_helper takes no tab or line end in its arguments: {args}")
        if self.process is None or self.process.poll() is not None:
            self._start()
        try:
            self.process.stdin.write(("\t".join(map(str, args)) + "\n").encode())
            self.process.stdin.flush()
        except BrokenPipeError:
            self.close()
            return None
        deadline = time.monotonic() + timeout
        fd = self.process.stdout.fileno()
        while True:
            at = self.buffer.find(END)
            if at >= 0 and self.buffer.find(b"\n", at) >= 0:
                line_end = self.buffer.find(b"\n", at)
                text, code = self.buffer[:at], self.buffer[at + 1:line_end].strip()
                self.buffer = self.buffer[line_end + 1:]
                # Windows line ends, as a text-mode console program writes them.
                return text.decode(errors="replace").replace("\r\n", "\n") if code == b"0" else None
            left = deadline - time.monotonic()
            ready = select.select([fd], [], [], left)[0] if left > 0 else []
            chunk = os.read(fd, 65536) if ready else b""
            if not chunk:
                what = f"gave no answer within {timeout:g} s" if not ready else "ended"
                print(f"      (window_helper {' '.join(map(str, args))} {what}; the next question starts it again)")
                self.close(hung=not ready)
                return None
            self.buffer += chunk

    def close(self, hung=False):
        """Ends the helper: at the end of its input, or at once when it hung."""
        if self.process is None:
            return
        if hung:
            self.process.kill()
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.process = None
