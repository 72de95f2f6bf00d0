# Top-level driver: every target installs what it needs, configures and builds.
BUILD     ?= build
SANITIZE  ?= OFF
JOBS      ?= $(shell nproc)
CMAKEFLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_SANITIZE=$(SANITIZE)

.PHONY: all build run test bench deps clean

all: build

deps:
	@tools/install-deps

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKEFLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/eco

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: BUILD = build-bench
bench:
	@tools/install-deps libbenchmark-dev libboost-dev
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELK_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target velk_bench
	./$(BUILD)/bench/velk_bench

clean:
	rm -rf build build-*
