#!/usr/bin/env bash
# A door built with the old libstdc++ string ABI would link against libmoki
# and crash at its first call: its build is refused with a clear message.
#   old_string_abi_test.sh CXX INCLUDE_DIR
set -euo pipefail
cxx="$1"
include="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
printf '#include <moki/door.h>\nint main() { return 0; }\n' >"$dir/door.cpp"
if "$cxx" -std=c++20 -D_GLIBCXX_USE_CXX11_ABI=0 -I"$include" -fsyntax-only "$dir/door.cpp" \
  2>"$dir/errors"; then
  echo "an old-ABI door built"
  exit 1
fi
grep -q 'build the door without -D_GLIBCXX_USE_CXX11_ABI=0' "$dir/errors" || {
  cat "$dir/errors"
  exit 1
}
# The same door with the library's ABI builds.
"$cxx" -std=c++20 -I"$include" -fsyntax-only "$dir/door.cpp"
