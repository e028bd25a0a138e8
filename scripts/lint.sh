#!/usr/bin/env bash
# Static checks over every C++ source in the repository: clang-tidy (.clang-tidy), cppcheck,
# and formatting against .clang-format. Any finding fails. Reads the compile commands of the
# release build (and of the fuzz build for fuzz/), configuring them if need be.
# Usage: scripts/lint.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --preset fuzz >/dev/null

mapfile -t sources < <(git ls-files '*.cpp')
mapfile -t all < <(git ls-files '*.cpp' '*.h')
status=0

echo "lint: clang-tidy"
tidy_one() {  # source
  local db=build/release
  [[ "$1" == fuzz/* ]] && db=build/fuzz
  clang-tidy --quiet -p "$db" "$1" 2>&1
}
export -f tidy_one
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} bash -c 'tidy_one "$1"' _ {} \
  >build/clang-tidy.log || status=1
if ((status != 0)); then grep -v "warnings\? generated\.$" build/clang-tidy.log; fi

echo "lint: cppcheck"
cppcheck --quiet --std=c++20 --language=c++ -I . --enable=warning,performance,portability \
  --error-exitcode=1 --inline-suppr --library=googletest "${sources[@]}" || status=1

echo "lint: clang-format"
clang-format --dry-run --Werror "${all[@]}" || status=1

if ((status != 0)); then echo "lint: FAILED" >&2; fi
exit "$status"
