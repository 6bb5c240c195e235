#!/usr/bin/env bash
# libmoki's C interface against the baseline kept in abi/: a call removed or
# changed, a struct's field moved or a struct shrunk fails; a new call, or a
# field added at the end of a struct, passes. The check is first tried on
# two small libraries, so that it is known to tell the two apart.
#   abi_check.sh LIBRARY BASELINE
set -uo pipefail
library="$1"
baseline="$2"
if ! command -v abidiff >/dev/null; then
  echo "abidiff is not installed (Debian's abigail-tools)"
  exit 77
fi
# abidiff of BASELINE and LIBRARY; passes when nothing changed but calls
# added and fields added at a struct's end (into its padding or growing it).
# abidiff's own suppression of such insertions hides other changes made at
# the same time, so its report is read instead: every line of it must be one
# of those an addition at the end gives.
compare() {  # BASELINE LIBRARY [abidiff options]
  local report status
  report="$(abidiff --exported-interfaces-only --no-added-syms "$@")"
  status=$?
  [ $status -eq 0 ] && return 0
  [ $status -ne 4 ] && { printf '%s\n' "$report"; return 1; }
  local left
  left="$(printf '%s\n' "$report" | grep -v -E \
    -e '^$' \
    -e '^(Functions|Variables) changes summary: 0 Removed, [0-9]+ Changed' \
    -e '^[0-9]+ functions? with some indirect sub-type changes?:$' \
    -e "^ *\[C\] 'function .*' .*has some indirect sub-type changes:$" \
    -e "^ *parameter [0-9]+ of type '.*' has sub-type changes:$" \
    -e "^ *in pointed to type '.*:$" \
    -e "^ *underlying type 'struct .*changed:$" \
    -e '^ *type size hasn.t changed$' \
    -e '^ *[0-9]+ data member insertions?:$' \
    -e "^ *'[^']*', at offset [0-9]+ \(in bits\)" \
    -e '^ *type size changed from [0-9]+ to [0-9]+ \(in bits\)$')"
  # A struct may grow, never shrink.
  local shrunk
  shrunk="$(printf '%s\n' "$report" |
    sed -n -E 's/^ *type size changed from ([0-9]+) to ([0-9]+) \(in bits\)$/\1 \2/p' |
    awk '$2 < $1')"
  if [ -n "$left" ] || [ -n "$shrunk" ]; then
    printf '%s\n' "$report"
    return 1
  fi
}

dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
version() {  # NAME SOURCE
  printf '%s\n' "$2" >"$dir/$1.c"
  cc -g -shared -fPIC -o "$dir/lib$1.so" "$dir/$1.c"
}
version v1 'typedef struct moki_s { unsigned long size; short b; short a; } moki_s;
int moki_f(moki_s* s) { return s->a; }'
version added 'typedef struct moki_s { unsigned long size; short b; short a; int c; long d; } moki_s;
int moki_f(moki_s* s) { return s->a; }
int moki_g(void) { return 0; }'
version moved 'typedef struct moki_s { unsigned long size; char c; int a; } moki_s;
int moki_f(moki_s* s) { return s->a; }'
version retyped 'typedef struct moki_s { unsigned long size; long a; } moki_s;
int moki_f(moki_s* s) { return (int)s->a; }'
version swapped 'typedef struct moki_s { unsigned long size; short a; short b; } moki_s;
int moki_f(moki_s* s) { return s->a; }'
version changed 'typedef struct moki_s { unsigned long size; short b; short a; } moki_s;
int moki_f(moki_s* s, int t) { return s->a + t; }'
version removed 'int moki_g(void) { return 0; }'
abidw --exported-interfaces-only --out-file "$dir/v1.abi" "$dir/libv1.so" || exit 1
compare "$dir/v1.abi" "$dir/libadded.so" >/dev/null || { echo "the check fails an addition"; exit 1; }
for broken in moved retyped swapped changed removed; do
  if compare "$dir/v1.abi" "$dir/lib$broken.so" >/dev/null; then
    echo "the check lets a $broken interface pass"
    exit 1
  fi
done

compare "$baseline" "$library"
status=$?
if [ $status -ne 0 ]; then
  echo "libmoki's C interface breaks doors built against the baseline: see the report above"
  exit 1
fi
