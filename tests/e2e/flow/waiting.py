"""Bounded polling: every wait of the flow tests ends with a clear message, never hangs."""
import time

POLL_SECONDS = 0.05


class Failure(AssertionError):
    """A step of the flow did not do what a user would see it do."""


def wait_for(probe, timeout, what, interval=POLL_SECONDS):
    """Calls probe() until it returns something truthy and returns that; raises Failure naming
    `what` once `timeout` seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def expect(condition, message):
    if not condition:
        raise Failure(message)
