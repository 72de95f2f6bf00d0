# Top-level driver: every target installs what it needs, configures and builds.
# The program, the tests and the benchmarks are one build: Release (-O3 with
# debugging information, see CMakeLists.txt), with the sanitizers on request.
BUILD      ?= build
SANITIZE   ?= OFF
WERROR     ?= OFF
BUILD_TYPE ?= Release
JOBS       ?= $(shell nproc)
CMAKEFLAGS  = -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELK_SANITIZE=$(SANITIZE) -DVELK_WERROR=$(WERROR) $(EXTRAFLAGS)

# Configures $(BUILD) when it is new or was configured with other flags (the
# flags of the last configure are kept beside the cache), so that a changed
# SANITIZE or BUILD_TYPE takes effect on an existing build.
CONFIGURE = @flags='$(CMAKEFLAGS)'; stamp='$(BUILD)/velk-configure-flags'; \
	if [ ! -f '$(BUILD)/CMakeCache.txt' ] || [ "$$(cat "$$stamp" 2>/dev/null)" != "$$flags" ]; then \
	  echo "cmake -S . -B $(BUILD) $$flags"; cmake -S . -B '$(BUILD)' $$flags && echo "$$flags" > "$$stamp"; \
	fi

.PHONY: all configure build run test test-cluster install bench fuzz deps clean

all: build

deps:
	@tools/install-deps

configure: deps
	$(CONFIGURE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what it runs.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target eco
	$(BUILD)/eco

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# eco, eco-plot, velk-stats, the framework's libraries and headers, its CMake
# package and the example models' sources. STRIP=1 leaves the debugging
# information out (of the programs and the libraries alike).
PREFIX ?= /usr/local
STRIP  ?=
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)$(if $(filter 1,$(STRIP)), --strip)

# The README's Slurm sweep on a one-node cluster started on this machine (as
# root; it starts daemons, so it is not part of make test).
test-cluster: build
	tools/test-cluster $(BUILD)

bench: BUILD = build-bench
bench: EXTRAFLAGS = -DVELK_BENCH=ON
bench: deps
	@tools/install-deps libbenchmark-dev libboost-dev
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target velk_bench
	$(BUILD)/bench/velk_bench

# The libFuzzer targets, built with clang, each run for FUZZ_SECONDS on a
# scratch copy of its seed files in tests/fuzz_corpus/<name>/. Any crash,
# leak, sanitizer report or input slower than FUZZ_TIMEOUT seconds fails;
# the input that did it is kept in build-fuzz/artifacts/.
FUZZ_SECONDS ?= 60
FUZZ_TIMEOUT ?= 10
fuzz: BUILD = build-fuzz
fuzz:
	@tools/install-deps clang libclang-rt-dev
	CC=clang CXX=clang++ cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_FUZZ=ON
	cmake --build $(BUILD) -j $(JOBS) --target fuzz_targets
	@mkdir -p $(BUILD)/artifacts; failed=""; \
	for dir in tests/fuzz_corpus/*/; do \
	  name=$$(basename "$$dir"); bin=$(BUILD)/fuzz/$${name}_fuzz; \
	  if [ ! -x "$$bin" ]; then echo "fuzz: no target $${name}_fuzz for $$dir"; failed="$$failed $$name"; continue; fi; \
	  scratch=$$(mktemp -d); cp -R "$$dir". "$$scratch"/; \
	  echo "fuzz: $${name}_fuzz for $(FUZZ_SECONDS) s on $$(ls "$$scratch" | wc -l) seed files"; \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    "$$bin" -max_total_time=$(FUZZ_SECONDS) -timeout=$(FUZZ_TIMEOUT) -print_final_stats=1 \
	    -artifact_prefix=$(BUILD)/artifacts/$${name}- "$$scratch" || failed="$$failed $$name"; \
	  rm -rf "$$scratch"; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz: FAILED:$$failed (inputs in $(BUILD)/artifacts/)"; exit 1; fi; \
	echo "fuzz: no crash, leak or sanitizer report"

clean:
	rm -rf build build-*
