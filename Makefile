# Thin front end over CMake presets. CI=true turns compiler warnings into errors.
export STRICT := $(if $(CI),ON,OFF)

.PHONY: all deps release run test bench clean

all: release

deps:
	@bash scripts/deps.sh base

release: deps
	cmake --preset release
	cmake --build --preset release

run: release
	@bash scripts/run-examples.sh build/release

test: release
	ctest --preset release

# Times every program against the byte floor and the stream baseline; not part of `test`.
# BENCH_FLAGS=--quick takes fewer rounds and sizes.
bench: release
	@bash scripts/deps.sh bench
	python3 bench/run.py build/release $(BENCH_FLAGS)

clean:
	rm -rf build
