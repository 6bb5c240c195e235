"""The package as a sysop or door author installs it: cmake --install into
a prefix, and pip from the source with Debian's setuptools and no index.
Either way the installed package finds the library installed with it,
with no variable set."""
import glob
import os
import shutil
import subprocess
import sys

import pytest

from conftest import SOURCE, built


def loaded_library(python_path, **extra):
    env = {k: v for k, v in os.environ.items() if k not in ("MOKI_LIBRARY", "PYTHONPATH")}
    env.update(PYTHONPATH=python_path, **extra)
    answer = subprocess.run([sys.executable, "-c", "import moki; print(moki.LIBRARY_PATH)"],
                            capture_output=True, text=True, env=env)
    assert answer.returncode == 0, answer.stderr
    return answer.stdout.strip()


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    where = str(tmp_path_factory.mktemp("install") / "prefix")
    installed = subprocess.run([built("MOKI_TEST_CMAKE"), "--install",
                                built("MOKI_TEST_BUILD_DIR"), "--prefix", where],
                               capture_output=True, text=True)
    assert installed.returncode == 0, installed.stdout + installed.stderr
    return where


def test_cmake_install_puts_the_package_where_it_finds_its_library(prefix):
    packages = glob.glob(os.path.join(prefix, "lib", "python3*", "dist-packages", "moki"))
    assert len(packages) == 1, os.listdir(os.path.join(prefix, "lib"))
    assert os.path.exists(os.path.join(packages[0], "testing.py"))
    assert not os.path.exists(os.path.join(packages[0], "__pycache__"))
    library = loaded_library(os.path.dirname(packages[0]))
    assert library == os.path.join(prefix, "lib", "libmoki.so.3")
    # The example comes with the guide.
    assert os.path.exists(os.path.join(prefix, "share", "doc", "dravik", "examples", "python",
                                       "hello.py"))


def test_pip_installs_with_no_index_and_finds_the_library_of_the_prefix(prefix, tmp_path):
    source = str(tmp_path / "source")
    shutil.copytree(os.path.join(SOURCE, "python"), source,
                    ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
    target = str(tmp_path / "site")
    env = dict(os.environ, MOKI_PREFIX=prefix, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    installed = subprocess.run([sys.executable, "-m", "pip", "install", "-q",
                                "--no-build-isolation", "--target", target, source],
                               capture_output=True, text=True, env=env)
    assert installed.returncode == 0, installed.stdout + installed.stderr
    assert loaded_library(target) == os.path.join(prefix, "lib", "libmoki.so.3")
