#!/usr/bin/env bash
# A plain configure, as the sysop's guide gives it, on a machine with the
# door's packages only (GoogleTest and libvterm hidden from CMake): it must
# say that the tests are off, set up the door and its tools without them,
# and build the programs optimised and without debug information.
set -euo pipefail
source="$1"
cmake="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/no-pkgconfig"
# pkg-config sees only the door's packages: ncursesw (libncurses-dev) and
# what it requires, not libvterm.
for module in ncursesw tinfo; do
  pc="$(pkg-config --variable=pcfiledir "$module")/$module.pc"
  ln -s "$pc" "$dir/no-pkgconfig/"
done

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

status=0
out="$(PKG_CONFIG_LIBDIR="$dir/no-pkgconfig" "$cmake" -S "$source" -B "$dir/build" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1)" || status=$?
[ "$status" -eq 0 ] || fail "configure failed without the test packages: $out"
[[ "$out" == *"Tests are off"* ]] || fail "configure does not say the tests are off: $out"

targets="$("$cmake" --build "$dir/build" --target help)"
for t in dravik make-demo-node; do
  grep -qx "\.\.\. $t" <<<"$targets" || fail "no target $t: $targets"
done
! grep -qx "\.\.\. moki_tests" <<<"$targets" || fail "the tests are set up anyway"

door="$(grep -- '-c [^"]*/door/main\.cpp"' "$dir/build/compile_commands.json")" ||
  fail "door/main.cpp is not compiled"
[[ "$door" == *" -O2 -DNDEBUG "* ]] || fail "not a Release build: $door"
[[ "$door" != *" -g "* ]] || fail "built with debug information: $door"
echo "ok"
