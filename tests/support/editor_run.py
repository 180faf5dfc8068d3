"""Where the tests find the build and the sources (CTest passes both in the
environment; a run by hand falls back to ./build), and polling for what a
started editor shows."""
import os
import time

_HERE = os.path.dirname(os.path.abspath(__file__))
BUILD_DIR = os.environ.get("QORL_BUILD_DIR", os.path.join(_HERE, "..", "..", "build"))
SOURCE_DIR = os.environ.get("QORL_SOURCE_DIR", os.path.join(_HERE, "..", ".."))
QORL = os.environ.get("QORL_EXECUTABLE") or os.path.join(BUILD_DIR, "qorl")
MAIN_TITLE = "qorl all-in-one editor"


def wait_for(predicate, timeout):
    """The first true value of predicate() within `timeout` seconds, else
    its last value."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return predicate()
