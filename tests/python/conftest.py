"""The Python package's tests run against the build tree: CTest sets
MOKI_LIBRARY, MOKI_MAKE_DEMO_NODE and PYTHONPATH, and names the C++ hello
door and the too-old stand-in library in MOKI_TEST_HELLO_BINARY and
MOKI_TEST_OLD_LIBRARY."""
import os

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))


@pytest.fixture
def hello_py():
    return os.path.join(SOURCE, "examples", "python", "hello.py")


@pytest.fixture
def probe_py():
    return os.path.join(HERE, "doors", "probe.py")


def built(name):
    path = os.environ.get(name)
    if not path:
        pytest.skip(f"{name} is not set (run through ctest)")
    return path
