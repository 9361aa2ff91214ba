"""Polling with a time limit."""

import time


def wait_until(predicate, timeout=15, what="the condition", interval=0.05):
    """Calls predicate until it returns something true and returns that; fails the test after
    timeout seconds. `what` (a text, or a function giving one) names what was awaited."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            text = what() if callable(what) else what
            raise AssertionError(f"timed out after {timeout} s waiting for {text}")
        time.sleep(interval)
