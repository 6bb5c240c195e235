#!/usr/bin/env bash
# libmoki's C interface against the baseline kept in abi/: a call removed or
# changed, a struct's field moved or a struct shrunk fails; a new call, or a
# field added at the end of a struct, passes. The check is first tried on
# two small libraries, so that it is known to tell the two apart.
#   abi_check.sh LIBRARY BASELINE SUPPRESSIONS HEADERS_DIR
set -uo pipefail
library="$1"
baseline="$2"
suppressions="$3"
headers="$4"
if ! command -v abidiff >/dev/null; then
  echo "abidiff is not installed (Debian's abigail-tools)"
  exit 77
fi
compare() {  # BASELINE LIBRARY [abidiff options]
  abidiff --exported-interfaces-only --no-added-syms --suppressions "$suppressions" "$@"
}

dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
version() {  # NAME SOURCE
  printf '%s\n' "$2" >"$dir/$1.c"
  cc -g -shared -fPIC -o "$dir/lib$1.so" "$dir/$1.c"
}
version v1 'typedef struct moki_s { unsigned long size; int a; } moki_s;
int moki_f(moki_s* s) { return s->a; }'
version added 'typedef struct moki_s { unsigned long size; int a; int b; } moki_s;
int moki_f(moki_s* s) { return s->a; }
int moki_g(void) { return 0; }'
version moved 'typedef struct moki_s { unsigned long size; char c; int a; } moki_s;
int moki_f(moki_s* s) { return s->a; }'
version changed 'typedef struct moki_s { unsigned long size; int a; } moki_s;
int moki_f(moki_s* s, int t) { return s->a + t; }'
version removed 'int moki_g(void) { return 0; }'
abidw --exported-interfaces-only --out-file "$dir/v1.abi" "$dir/libv1.so" || exit 1
compare "$dir/v1.abi" "$dir/libadded.so" >/dev/null || { echo "the check fails an addition"; exit 1; }
for broken in moved changed removed; do
  if compare "$dir/v1.abi" "$dir/lib$broken.so" >/dev/null; then
    echo "the check lets a $broken interface pass"
    exit 1
  fi
done

compare "$baseline" "$library" --headers-dir2 "$headers"
status=$?
if [ $status -ne 0 ]; then
  echo "libmoki's C interface breaks doors built against the baseline (abidiff status $status)"
  exit 1
fi
