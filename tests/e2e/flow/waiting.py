"""Bounded polling: every wait of the flow tests ends with a clear message, never hangs.

A limit is what the step takes on a busy two-core machine in the default build; a sanitizer
build runs several times slower, so every limit is multiplied by TELVO_TEST_TIME_SCALE (set by
the caller for such a build, see time_scale_for)."""
import os
import time

POLL_SECONDS = 0.05
SCALE_VARIABLE = "TELVO_TEST_TIME_SCALE"
SANITIZED_SCALE = 4


class Failure(AssertionError):
    """A step of the flow did not do what a user would see it do."""


def time_scale_for(program):
    """How much slower than the default build `program` runs: SANITIZED_SCALE when it carries
    AddressSanitizer or ThreadSanitizer, else 1."""
    with open(program, "rb") as f:
        image = f.read()
    return SANITIZED_SCALE if b"__asan_init" in image or b"__tsan_init" in image else 1


def scaled(seconds):
    return seconds * float(os.environ.get(SCALE_VARIABLE) or 1)


def wait_for(probe, timeout, what, interval=POLL_SECONDS):
    """Calls probe() until it returns something truthy and returns that; raises Failure naming
    `what` once `timeout` seconds (scaled to the build) have passed."""
    limit = scaled(timeout)
    deadline = time.monotonic() + limit
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {limit:g} s waiting for {what}")
        time.sleep(interval)


def expect(condition, message):
    if not condition:
        raise Failure(message)
