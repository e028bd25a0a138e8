#!/usr/bin/env bash
# The largest counts the input formats allow, end to end through named pipes, so that nothing
# touches the disk: isosceles with q = 2^31 - 1 (4 GiB of queries) and dropone_linear with
# n = 2^31 - 1 numbers must each end after exactly that many tokens with status 0.
# A few minutes; not part of `make test`. Usage: scripts/long-run.sh BUILD_DIR
set -euo pipefail

build="$(cd "$1" && pwd)"
max=2147483647
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
failed=0

check() {  # name status lines expected-status expected-lines
  if [[ "$2" == "$4" && "$3" == "$5" ]]; then
    echo "long-run: $1 ok"
  else
    echo "long-run: $1 FAILED: status $2 (expected $4), $3 output lines (expected $5)" >&2
    failed=1
  fi
}

cd "$dir"
mkfifo triangles.in triangles.out
{ printf '1 %s\nW\n' "$max"; yes 1 | head -n "$max"; } >triangles.in &
wc -l <triangles.out >lines.txt &
status=0
"$build/isosceles/isosceles" 2>/dev/null || status=$?
wait
check "isosceles, q = $max" "$status" "$(cat lines.txt)" 0 "$max"

mkfifo gcd.in
{ printf '%s\n' "$max"; yes 6 | head -n "$max"; } >gcd.in &
status=0
"$build/dropone/dropone_linear" || status=$?
wait
check "dropone_linear, n = $max" "$status" "$(grep -c '^1 6$' gcd.out)" 0 1

exit "$failed"
