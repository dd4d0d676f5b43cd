"""Waiting on a condition with a time-out, in place of fixed sleeps."""
import time


def wait_for(condition, timeout, step=0.05, until=bool):
    """The first value of condition() that until() accepts (by default a true one) within
    timeout seconds, else the last one."""
    end = time.monotonic() + timeout
    value = condition()
    while not until(value) and time.monotonic() < end:
        time.sleep(step)
        value = condition()
    return value
