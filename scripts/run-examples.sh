#!/usr/bin/env bash
# Runs every built program on a scratch copy of examples/ and shows what each wrote: its
# output file, its standard error (for isosceles the processor seconds) and a status other
# than 0, each under a label of its own. What a program wrote is shown byte for byte.
# Usage: scripts/run-examples.sh BUILD_DIR
set -euo pipefail

build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$build/examples-run"
rm -rf "$scratch"
mkdir -p "$scratch"

# A file's bytes after a label: on the label's line when the file is one line, else below it.
show() {  # label file
  local lines
  lines="$(wc -l <"$2")"
  if [[ ! -s "$2" ]]; then
    echo "$1: (empty)"
  elif ((lines <= 1)); then
    printf '%s: ' "$1"
    cat "$2"
  else
    echo "$1:"
    cat "$2"
  fi
  # A last line with no line end still ends the shown one.
  if [[ -n "$(tail -c 1 "$2")" ]]; then echo; fi
}

run_one() {  # program example-folder input output stderr-label
  local program="$build/$1" name dir status=0
  name="$(basename "$1")"
  dir="$scratch/$2-$name"
  [[ -x "$program" ]] || return 0
  mkdir -p "$dir"
  cp "$root/examples/$2/$3" "$dir/"
  echo "== $name on examples/$2/$3"
  (cd "$dir" && "$program" >stdout.txt 2>stderr.txt) || status=$?
  if ((status != 0)); then echo "$name: exit status $status"; fi
  if [[ -s "$dir/stdout.txt" ]]; then show "$name: standard output" "$dir/stdout.txt"; fi
  local label="$name: standard error"
  if ((status == 0)) && [[ -n "$5" ]]; then label="$name: $5 (standard error)"; fi
  if [[ -s "$dir/stderr.txt" || -n "$5" ]]; then show "$label" "$dir/stderr.txt"; fi
  if [[ -e "$dir/$4" ]]; then
    show "$name: $4" "$dir/$4"
  else
    echo "$name: $4: (not written)"
  fi
}

run_one isosceles/isosceles triangles triangles.in triangles.out "processor seconds"
for p in dropone_exhaustive dropone_linear dropone_linear_nolast; do
  run_one "dropone/$p" gcd gcd.in gcd.out ""
done
