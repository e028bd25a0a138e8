#!/usr/bin/env bash
# Checks for what the build needs and installs the missing Debian packages.
# Usage: scripts/deps.sh [base|fuzz|lint|bench|all]   (default: base)
set -euo pipefail

want="${1:-base}"
missing=()

need_cmd() {  # command package
  command -v "$1" >/dev/null 2>&1 || missing+=("$2")
}
need_file() {  # glob package
  compgen -G "$1" >/dev/null || missing+=("$2")
}

need_cmd cmake cmake
need_cmd ninja ninja-build
need_cmd g++ g++
need_cmd make make
need_file "/usr/lib/*/cmake/GTest/GTestConfig.cmake" libgtest-dev
need_file "/usr/lib/*/cmake/benchmark/benchmarkConfig.cmake" libbenchmark-dev
if [[ "$want" == fuzz || "$want" == all ]]; then
  need_cmd clang++ clang
  need_file "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" libclang-rt-14-dev
fi
if [[ "$want" == lint || "$want" == all ]]; then
  need_cmd clang++ clang  # clang-tidy reads the clang build's compile commands too
  need_cmd clang-tidy clang-tidy
  need_cmd clang-format clang-format
  need_cmd cppcheck cppcheck
fi

if [[ "$want" == bench || "$want" == all ]]; then
  need_cmd python3 python3  # the bench driver; its standard library only
fi

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "deps: installing missing packages: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
