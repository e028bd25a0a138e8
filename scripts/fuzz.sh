#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each, starting from its seeds in
# fuzz/corpus/<target>/. New inputs go to BUILD_DIR/fuzz-corpus/, crashes to
# BUILD_DIR/fuzz-crashes/<target>/. fuzz/<program>.dict, where there is one, gives the
# tokens of that program's input. Each target's output goes to a log that is shown only
# when it fails. Prints how many inputs each target ran.
# Usage: scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail

build="$(cd "$1" && pwd)"
seconds="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
failed=0

for seeds in "$root"/fuzz/corpus/*/; do
  target="$(basename "$seeds")"
  binary="$build/fuzz/$target"
  if [[ ! -x "$binary" ]]; then
    echo "fuzz: $target is not built" >&2
    failed=1
    continue
  fi
  corpus="$build/fuzz-corpus/$target"
  crashes="$build/fuzz-crashes/$target"
  log="$build/fuzz-logs/$target.log"
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  program="${target#fuzz_}"
  program="${program%%_*}"
  dict=()
  if [[ -f "$root/fuzz/$program.dict" ]]; then dict=(-dict="$root/fuzz/$program.dict"); fi
  if "$binary" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
      "${dict[@]}" -artifact_prefix="$crashes/" "$corpus" "$seeds" >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "fuzz: $target ok, ${runs:-?} inputs in ${seconds} s"
  else
    echo "fuzz: $target FAILED; its log ($log) ends:" >&2
    tail -n 40 "$log" >&2
    echo "fuzz: the input is in $crashes/" >&2
    failed=1
  fi
done
exit "$failed"
