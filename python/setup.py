"""pip's build of the package: _paths.py written with where libmoki.so.3
and make-demo-node are installed, so the installed package finds them with
no variable. MOKI_PREFIX names the prefix MOKI was installed under; else
pkg-config's moki.pc tells it; else none is written, and the library is
looked for on the system's library path."""
import os
import subprocess

from setuptools import setup
from setuptools.command.build_py import build_py


def installed_dirs():
    prefix = os.environ.get("MOKI_PREFIX")
    if prefix:
        for libdir in ("lib", "lib64", "lib/x86_64-linux-gnu"):
            if os.path.exists(os.path.join(prefix, libdir, "libmoki.so.3")):
                return os.path.join(prefix, libdir), os.path.join(prefix, "bin")
        return os.path.join(prefix, "lib"), os.path.join(prefix, "bin")
    libdir, prefix = pkg_config("libdir"), pkg_config("prefix")
    if not libdir or not prefix:
        return None, None
    return os.path.realpath(libdir), os.path.join(os.path.realpath(prefix), "bin")


def pkg_config(variable):
    try:
        asked = subprocess.run(["pkg-config", f"--variable={variable}", "moki"],
                               capture_output=True, text=True)
    except OSError:
        return None
    return asked.stdout.strip() if asked.returncode == 0 else None


class BuildWithPaths(build_py):
    def run(self):
        super().run()
        libdir, bindir = installed_dirs()
        target = os.path.join(self.build_lib, "moki", "_paths.py")
        with open(target, "w") as out:
            out.write('"""Where MOKI was installed, as pip found it."""\n\n')
            out.write(f"LIBRARY_DIR = {libdir!r}\nBIN_DIR = {bindir!r}\n")


setup(cmdclass={"build_py": BuildWithPaths})
