"""The check reporter of the Python test programs: one line per check, "ok" or "FAIL"
with what was seen, and a closing line that counts them. A program that reports
through it exits non-zero when any check failed."""
import sys
import time


class Report:
    def __init__(self):
        self.passes = 0
        self.failures = []

    def check(self, condition, name, detail=""):
        if condition:
            self.passes += 1
            print(f"ok    {name}")
        else:
            self.failures.append(name)
            print(f"FAIL  {name}" + (f": {detail}" if detail else ""))
        return condition

    def finish(self, name, started):
        """Prints the closing line (name, counts, seconds since started); the exit status."""
        print(f"{name}: {self.passes} passed, {len(self.failures)} failed ({time.time() - started:.0f} s)")
        if self.failures:
            print("failed checks:\n  " + "\n  ".join(self.failures))
            return 1
        return 0


# One report per program: its test groups all check through this.
report = Report()
check = report.check


class Checks:
    """The reporter of the X11 and Wayland saver tests: a check is named first, and
    figures (measured times) are printed between the checks."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"ok   {name}")
        else:
            self.failed += 1
            print(f"FAIL {name}{': ' + detail if detail else ''}")
        sys.stdout.flush()
        return ok

    def figure(self, text):
        print(f"--   {text}")
        sys.stdout.flush()
