#!/usr/bin/env bash
# Builds the platform presets and runs the whole test suite on each: Windows x86-64 under
# Wine, Linux Arm64 and s390x under QEMU user mode, Linux x86-64 with clang and libc++, and
# the x86-64 build users get under QEMU on processors without AVX-512 (Haswell) and without
# AVX (Nehalem), where a build for each reading kernel they lack must also refuse to run (and
# one for sse42 alone on QEMU's qemu64, which lacks SSE4.2); every such build for one kernel
# alone, and one for the portable kernel, must hold no code beyond its instruction set
# (scripts/check-forced.sh).
# Prints one line per target, naming every form of every choice by processor that its
# processor does not run, which went untested there; why each skipped test skipped ends that
# target's log (build/platform-PRESET.log), and a failing target's build or test log is shown.
# The targets build and test one after another, each with every core.
# Usage: scripts/test-platforms.sh [PRESET...]   (default: all six)
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
if ((${#presets[@]} == 0)); then
  presets=(windows-x64 linux-arm64 linux-s390x libcxx linux-x64-haswell linux-x64-nehalem)
fi
# On the emulated x86-64 processors, the builds for one kernel alone to check beyond those for
# the reading kernels the processor lacks, which must refuse there: KERNEL (no run) or
# KERNEL:CPU (refuses on that QEMU model CPU).
declare -A forced=(
  [linux-x64-nehalem]="sse42:qemu64 portable"  # qemu64 has no SSE4.2
)
status=0
mkdir -p build
trap 'scripts/wine-run.sh --stop' EXIT  # Wine's server outlives its last program briefly

for preset in "${presets[@]}"; do
  log="build/platform-$preset.log"
  start=$SECONDS
  # Wine's first-run set-up, once, before the build lists the tests under Wine.
  if [[ $preset == windows-* ]]; then scripts/wine-run.sh --init; fi
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset"; } >"$log" 2>&1; then
    echo "platforms: $preset FAILED to build; the log ($log) ends:" >&2
    tail -n 40 "$log" >&2
    status=1
    continue
  fi
  build_s=$((SECONDS - start))
  # Verbose, so that the log keeps why each skipped test skipped. Under Wine a test process
  # now and then fails to start at all (no output, a few milliseconds), so there a failed test
  # runs once more; a fault of the program's fails both runs.
  retry=()
  if [[ $preset == windows-* ]]; then retry=(--repeat until-pass:2); fi
  if ctest --preset "$preset" -V "${retry[@]}" >>"$log" 2>&1; then result=ok; else result=FAILED; fi
  # The suite names the forms that this processor does not run, in one test's skip.
  untested="$(grep -o -m 1 'forms not tested on this processor: .*' "$log" | tr -d '\r' || true)"
  checks=()
  if [[ $preset == linux-x64-* ]]; then
    ownCpu="$(sed -n 's/^QEMU_CPU:[A-Z]*=//p' "build/$preset/CMakeCache.txt")"
    for kernel in $(grep -o 'reader [a-z0-9]*' <<<"$untested" | cut -d' ' -f2); do
      checks+=("$kernel:$ownCpu")
    done
    checks+=(${forced[$preset]:-})
  fi
  unrefused=()
  for pair in "${checks[@]}"; do
    kernel=${pair%%:*}
    cpu=""
    if [[ $pair == *:* ]]; then cpu=${pair#*:}; fi
    if ! bash scripts/check-forced.sh "$kernel" "$cpu" >>"$log" 2>&1; then
      result=FAILED
      unrefused+=("the $kernel build alone${cpu:+ on ${cpu%%,*}}")
    fi
  done
  summary="$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)"
  mapfile -t skipped < <(sed -n 's/^[[:space:]]*\([0-9]*\) - \(.*\) (Skipped)$/\1 \2/p' "$log")
  echo "Skipped:" >>"$log"
  for row in "${skipped[@]}"; do
    why="$(grep -A 1 -E "^${row%% *}: .*: Skipped\$" "$log" | sed -n "2s/^${row%% *}: //p")"
    echo "  ${row#* }: ${why:-(no reason given)}" >>"$log"
  done
  echo "platforms: $preset $result: ${summary:-no tests ran}," \
    "${#skipped[@]} skipped${untested:+; $untested}" \
    "(build ${build_s} s, tests $((SECONDS - start - build_s)) s)"
  if [[ $result != ok ]]; then
    grep -E -A 30 '\*\*\*(Failed|Exception|Timeout)' "$log" | head -n 120 >&2
    for what in "${unrefused[@]}"; do
      echo "platforms: $what failed its check (scripts/check-forced.sh); the log says why" >&2
    done
    echo "platforms: the whole log is $log" >&2
    status=1
  fi
done
exit "$status"
