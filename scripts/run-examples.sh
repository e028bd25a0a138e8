#!/usr/bin/env bash
# Runs every built program on a scratch copy of examples/ and shows what each wrote.
# Usage: scripts/run-examples.sh BUILD_DIR
set -euo pipefail

build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$build/examples-run"
rm -rf "$scratch"
mkdir -p "$scratch"

run_one() {  # program example-folder input output
  local program="$build/$1" dir="$scratch/$2-$(basename "$1")"
  [[ -x "$program" ]] || return 0
  mkdir -p "$dir"
  cp "$root/examples/$2/$3" "$dir/"
  echo "== $(basename "$1") on examples/$2/$3"
  (cd "$dir" && "$program") || echo "(exit status $?)"
  echo "-- $4:"
  cat "$dir/$4"
}

run_one isosceles/isosceles triangles triangles.in triangles.out
for p in dropone_exhaustive dropone_linear dropone_linear_nolast; do
  run_one "dropone/$p" gcd gcd.in gcd.out
done
