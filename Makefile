# Thin front end over CMake presets. CI=true turns compiler warnings into errors.
export STRICT := $(if $(CI),ON,OFF)

# Tests run as many at a time as the machine has cores.
export CTEST_PARALLEL_LEVEL ?= $(shell nproc 2>/dev/null || echo 2)

# Seconds per fuzz target: `make fuzz` runs long, `make test` only a smoke run.
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 10

.PHONY: all deps release asan fuzz-build run test test-long test-platforms fuzz lint bench clean

all: release

deps:
	@bash scripts/deps.sh base

release: deps
	cmake --preset release
	cmake --build --preset release

# The whole suite again with AddressSanitizer (leaks included) and UBSan.
asan: deps
	cmake --preset asan
	cmake --build --preset asan

fuzz-build:
	@bash scripts/deps.sh fuzz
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

# The whole suite on Windows x86-64 (Wine), Linux Arm64 and s390x (QEMU), and with libc++.
test-platforms:
	@bash scripts/deps.sh platforms
	@bash scripts/test-platforms.sh

fuzz: fuzz-build
	@bash scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS)

lint:
	@bash scripts/deps.sh lint
	@bash scripts/lint.sh

# Times every program against the byte floor and the stream baseline, and a build of the
# headline programs per reading kernel side by side; not part of `test`.
# BENCH_FLAGS=--quick takes fewer rounds and sizes and checks no target.
bench: release
	@bash scripts/deps.sh bench
	python3 bench/run.py build/release --kernel-builds build/release-kernels $(BENCH_FLAGS)

clean:
	rm -rf build
