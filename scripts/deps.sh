#!/usr/bin/env bash
# Checks for what the build needs and installs the missing Debian packages.
# Usage: scripts/deps.sh [base|fuzz|lint|bench|platforms|all]   (default: base)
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
need_cmd make make
# The native build; the platform targets bring their own compilers and GoogleTest.
if [[ "$want" != platforms ]]; then
  need_cmd g++ g++
  need_file "/usr/lib/*/cmake/GTest/GTestConfig.cmake" libgtest-dev
  need_file "/usr/lib/*/cmake/benchmark/benchmarkConfig.cmake" libbenchmark-dev
fi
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

# The cross compilers, their emulators, clang with libc++, and GoogleTest's sources to build
# it for each of them (make test-platforms).
if [[ "$want" == platforms || "$want" == all ]]; then
  need_cmd x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
  need_cmd wine wine
  need_file /usr/lib/wine/wine64 wine64
  need_cmd aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
  need_cmd s390x-linux-gnu-g++ g++-s390x-linux-gnu
  need_cmd qemu-aarch64 qemu-user
  need_cmd qemu-s390x qemu-user
  need_cmd clang++ clang
  need_file "/usr/lib/llvm-*/include/c++/v1/vector" libc++-dev
  need_file "/usr/lib/llvm-*/lib/libc++abi.so" libc++abi-dev
  need_file /usr/src/googletest/googletest/CMakeLists.txt googletest
  need_cmd flock util-linux
fi

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "deps: installing missing packages: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
