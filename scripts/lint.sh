#!/usr/bin/env bash
# Static checks over every C++ source in the repository: clang-tidy (.clang-tidy), cppcheck,
# and formatting against .clang-format. Any finding fails. Reads the compile commands of the
# release build (and of the fuzz build for fuzz/), configuring them if need be. The sources
# are git's tracked files in a clone, and found on disk (build/ and hidden folders left out)
# in a copy that is not one; finding none fails.
# Usage: scripts/lint.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# The tree's C++ files (*.cpp, or *.cpp and *.h), one a line, as git ls-files orders them.
list_sources() {  # with-headers(0|1)
  local names=('*.cpp')
  if (($1)); then names+=('*.h'); fi
  if command -v git >/dev/null 2>&1 &&
    [[ "$(git rev-parse --show-toplevel 2>/dev/null)" == "$(pwd -P)" ]]; then
    git ls-files "${names[@]}"
  else
    local find_names=(-name '*.cpp')
    if (($1)); then find_names+=(-o -name '*.h'); fi
    find . -mindepth 1 \( -name '.*' -o -path ./build -o -path ./run \) -prune -o \
      -type f \( "${find_names[@]}" \) -print | sed 's|^\./||' | LC_ALL=C sort
  fi
}

mapfile -t sources < <(list_sources 0)
mapfile -t all < <(list_sources 1)
if ((${#sources[@]} == 0 || ${#all[@]} == 0)); then
  echo "lint: FAILED: no C++ source found to check in $(pwd)" >&2
  exit 1
fi

cmake --preset release >/dev/null
cmake --preset fuzz >/dev/null
status=0

echo "lint: clang-tidy, ${#sources[@]} files"
tidy_one() {  # source
  local db=build/release
  [[ "$1" == fuzz/* ]] && db=build/fuzz
  clang-tidy --quiet -p "$db" "$1" 2>&1
}
export -f tidy_one
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} bash -c 'tidy_one "$1"' _ {} \
  >build/clang-tidy.log || status=1
if ((status != 0)); then grep -v "warnings\? generated\.$" build/clang-tidy.log; fi

echo "lint: cppcheck, ${#sources[@]} files"
cppcheck --quiet --std=c++20 --language=c++ -I . --enable=warning,performance,portability \
  --error-exitcode=1 --inline-suppr --library=googletest "${sources[@]}" || status=1

echo "lint: clang-format, ${#all[@]} files"
clang-format --dry-run --Werror "${all[@]}" || status=1

if ((status != 0)); then echo "lint: FAILED" >&2; fi
exit "$status"
