#!/usr/bin/env bash
# Checks for every Debian package that the given make goals need, all of them together, and
# installs the missing ones in one round before any of the work starts: as root directly,
# otherwise through sudo. With neither, prints the one apt-get line to run as root, exit 1.
# Usage: scripts/deps.sh [GOAL...]   make goals (default: all); also the package groups
#        base, fuzz, lint, bench, platforms, fresh. Words with '=' (make variables) are skipped.
set -euo pipefail

missing=()

need_cmd() {  # command package
  command -v "$1" >/dev/null 2>&1 || missing+=("$2")
}
need_file() {  # glob package
  compgen -G "$1" >/dev/null || missing+=("$2")
}

# The native build: release and asan (g++ brings the sanitizers' run-time libraries).
need_base() {
  need_cmd make make
  need_cmd cmake cmake
  need_cmd ninja ninja-build
  need_cmd g++ g++
  need_file "/usr/lib/*/cmake/GTest/GTestConfig.cmake" libgtest-dev
  need_file "/usr/lib/*/cmake/benchmark/benchmarkConfig.cmake" libbenchmark-dev
}

# The libFuzzer targets: clang and its fuzzer and sanitizer run-time libraries.
need_fuzz() {
  need_cmd clang++ clang
  need_file "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" libclang-rt-14-dev
}

# SIMDe's portable intrinsics: the tests' build of the AVX-512 code (tests/emulated_avx512.h),
# which runs on any x86-64 processor; the native builds leave those tests out without it.
need_emulation() {
  need_file /usr/include/simde/x86/avx512.h libsimde-dev
}

# Static checks; clang-tidy reads the clang build's compile commands too. Without git the
# sources are listed with find.
need_lint() {
  need_cmd clang++ clang
  need_cmd clang-tidy clang-tidy
  need_cmd clang-format clang-format
  need_cmd cppcheck cppcheck
}

need_bench() {
  need_cmd python3 python3  # the bench driver; its standard library only
}

# The cross compilers, their emulators, clang with libc++, and GoogleTest's sources to build
# it for each of them (make test-platforms); these bring their own compilers and GoogleTest.
need_platforms() {
  need_cmd make make
  need_cmd cmake cmake
  need_cmd ninja ninja-build
  need_cmd x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
  need_cmd wine wine
  need_file /usr/lib/wine/wine64 wine64
  need_cmd aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
  need_cmd s390x-linux-gnu-g++ g++-s390x-linux-gnu
  need_cmd g++ g++  # the x86-64 build, tested on emulated processors
  need_cmd qemu-aarch64 qemu-user
  need_cmd qemu-s390x qemu-user
  need_cmd qemu-x86_64 qemu-user
  need_cmd clang++ clang
  need_file "/usr/lib/llvm-*/include/c++/v1/vector" libc++-dev
  need_file "/usr/lib/llvm-*/lib/libc++abi.so" libc++abi-dev
  need_file /usr/src/googletest/googletest/CMakeLists.txt googletest
  need_cmd flock util-linux
}

# The bare-system check (make test-fresh): a root file system made here, a clone of HEAD.
need_fresh() {
  need_cmd debootstrap debootstrap
  need_cmd git git
  need_cmd mount mount
}

# Goals as the Makefile names them; one it does not list needs what every build needs.
need_goal() {  # goal
  case "$1" in
    *=* | -*) ;;
    clean) ;;
    test) need_base; need_fuzz; need_emulation ;;
    fuzz | fuzz-build) need_base; need_fuzz ;;
    lint) need_base; need_lint ;;
    bench) need_base; need_bench ;;
    platforms | test-platforms) need_platforms ;;
    fresh | test-fresh) need_fresh ;;
    *) need_base ;;
  esac
}

goals=("$@")
if ((${#goals[@]} == 0)); then goals=(all); fi
for goal in "${goals[@]}"; do need_goal "$goal"; done

if ((${#missing[@]} == 0)); then
  exit 0
fi
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | LC_ALL=C sort -u)

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null 2>&1; then
    {
      echo "deps: missing packages, and neither root nor sudo to install them; as root, run"
      echo "  apt-get update && apt-get install -y ${missing[*]}"
      echo "deps: then run this command again"
    } >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "deps: installing missing packages: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
