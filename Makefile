# Thin front end over CMake presets. CI=true turns compiler warnings into errors.
export STRICT := $(if $(CI),ON,OFF)

.PHONY: all deps release run test clean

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

clean:
	rm -rf build
