#!/usr/bin/env bash
# scripts/install-deps as a user who is not root and has no sudo, on a
# machine where no package is installed: it must name the packages of the
# set asked for and stop with a clear message, touching nothing.
set -euo pipefail
script="$1"
bin="$(mktemp -d)"
trap 'rm -rf "$bin"' EXIT
# Only these commands exist: no sudo, no apt-get.
printf '#!/bin/sh\necho 1000\n' >"$bin/id"
printf '#!/bin/sh\nexit 1\n' >"$bin/dpkg-query"
chmod +x "$bin/id" "$bin/dpkg-query"
ln -s "$(command -v grep)" "$bin/grep"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for mode in door tests; do
  args=()
  [ "$mode" = tests ] && args=(--tests)
  status=0
  out="$(PATH="$bin" "$BASH" "$script" "${args[@]}" 2>&1)" || status=$?
  [ "$status" -eq 1 ] || fail "$mode: exit status $status, wanted 1: $out"
  [[ "$out" == *"libncurses-dev"* ]] || fail "$mode: the door's packages are not named: $out"
  [[ "$out" == *"apt-get install"* ]] || fail "$mode: no command to run is given: $out"
  case "$mode" in
    door) [[ "$out" != *"libgtest-dev"* ]] || fail "door: asks for the test tools: $out" ;;
    tests) [[ "$out" == *"libgtest-dev"* && "$out" == *"clang"* ]] ||
      fail "tests: the test tools are not named: $out" ;;
  esac
done
echo "ok"
