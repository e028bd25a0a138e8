# Thin front end over CMake presets. CI=true turns compiler warnings into errors.
export STRICT := $(if $(CI),ON,OFF)

# Tests run as many at a time as the machine has cores.
export CTEST_PARALLEL_LEVEL ?= $(shell nproc 2>/dev/null || echo 2)

# Seconds per fuzz target: `make fuzz` runs long, `make test` only a smoke run.
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 10

.PHONY: all deps release asan fuzz-build run test test-long test-platforms test-fresh fuzz lint \
	bench clean

all: release

# What every goal on the command line needs, checked (and installed) at once, before any work.
deps:
	@bash scripts/deps.sh $(or $(MAKECMDGOALS),all)

release: deps
	cmake --preset release
	cmake --build --preset release

# The whole suite again with AddressSanitizer (leaks included) and UBSan.
asan: deps
	cmake --preset asan
	cmake --build --preset asan

fuzz-build: deps
	cmake --preset fuzz
	cmake --build --preset fuzz

run: release
	@bash scripts/run-examples.sh build/release

test: release asan fuzz-build
	ctest --preset release
	ctest --preset asan
	@bash scripts/fuzz.sh build/fuzz $(FUZZ_SMOKE_SECONDS)

# The largest q and n the formats allow, through named pipes; minutes, so not part of `test`.
test-long: release
	@bash scripts/long-run.sh build/release

# The whole suite on Windows x86-64 (Wine), Linux Arm64 and s390x (QEMU), with libc++, and
# on two emulated x86-64 processors without the wide kernels (QEMU).
test-platforms: deps
	@bash scripts/test-platforms.sh

fuzz: fuzz-build
	@bash scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS)

lint: deps
	@bash scripts/lint.sh

# The README's quick start on a bare Debian 12 made with debootstrap, as a user without sudo
# and as root; needs root and the network. Minutes, so not part of CI. FRESH_FLAGS=--keep
# keeps the root file system (build/fresh/root).
test-fresh:
	@bash scripts/test-fresh.sh $(FRESH_FLAGS)

# Times every program against the byte floor and a build of the headline programs per
# reading kernel side by side, each from a fresh copy of its binary; not part of `test`.
# BENCH_FLAGS=--quick takes fewer rounds and sizes and checks no target. The tables go to
# build/release/bench-latest.md too, as bench/README.md's latest-run section.
bench: release
	python3 bench/run.py build/release --kernel-builds build/release-kernels \
	  --markdown build/release/bench-latest.md $(BENCH_FLAGS)

clean:
	rm -rf build
