"""Where the install put the package's companions: None in the source tree.

`cmake --install` and `pip install` write this file anew with the
directories of libmoki.so.3 and of make-demo-node.
"""

LIBRARY_DIR = None
BIN_DIR = None
