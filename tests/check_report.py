"""The check reporter of the Python test programs: one line per check, "ok" or "FAIL"
with what was seen, and a closing line that counts them. A program that reports
through it exits non-zero when any check failed."""
import sys
import time


class Report:
    """Checks are given as check(condition, name[, detail]) everywhere; figures (measured
    times) are printed between them."""

    def __init__(self):
        self.passes = 0
        self.failures = []

    def check(self, condition, name, detail=""):
        # A name in the condition's place would always pass: refuse it.
        if isinstance(condition, str) or not isinstance(name, str):
            raise TypeError(f"check(condition, name): got a {type(condition).__name__} and a {type(name).__name__}")
        if condition:
            self.passes += 1
            print(f"ok    {name}")
        else:
            self.failures.append(name)
            print(f"FAIL  {name}" + (f": {detail}" if detail else ""))
        sys.stdout.flush()
        return condition

    def figure(self, text):
        print(f"--    {text}")
        sys.stdout.flush()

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
