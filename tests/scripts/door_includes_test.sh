#!/usr/bin/env bash
# Doors see only the public API: every file under door/ and examples/
# includes <moki/...>, the standard library, or (in door/) the door's own
# headers, and nothing of the runtime behind the API.
set -euo pipefail
root="$1"
status=0
while IFS= read -r line; do
  file="${line%%:*}"
  header="$(sed -E 's/^[^#]*#include[[:space:]]*//' <<<"${line#*:}")"
  case "$header" in
    \<moki/*\>) ;;
    \<*/*\> | \<*.h\>) echo "$file: $header is not the door API"; status=1 ;;
    \<*\>) ;;
    \"door/*\") [[ "$file" == "$root/door/"* ]] || { echo "$file: $header"; status=1; } ;;
    *) echo "$file: $header is not the door API"; status=1 ;;
  esac
done < <(grep -rH '^[[:space:]]*#include' "$root/door" "$root/examples" --include='*.cpp' --include='*.h')
exit $status
