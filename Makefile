# Thin wrappers over scripts/setup, CMake presets and the test scripts.
# `make run` and `make test` work from a fresh Debian 12 machine.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
REPO ?= $(CURDIR)

.PHONY: setup configure build build-sanitize run test test-core test-sanitize test-fuzz lint bench clean fuzz

setup:
	@scripts/setup

configure: setup
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

# The sanitizer build was GCC's before it was clang's: a tree configured with
# another compiler than the preset's starts again, since CMake would change
# compilers itself only by dropping the preset's settings.
define configure-sanitize
	@if [ -f build-sanitize/CMakeCache.txt ] && \
	  ! grep -q '^CMAKE_CXX_COMPILER:.*/clang++-16$$' build-sanitize/CMakeCache.txt; then \
	  rm -rf build-sanitize/CMakeCache.txt build-sanitize/CMakeFiles; fi
	@cmake --preset sanitize >/dev/null
endef

build-sanitize: setup
	$(configure-sanitize)
	@cmake --build --preset sanitize -j $(JOBS)

run: build
	@build/quarn "$(REPO)"

test-core: build
	@ctest --preset default -j $(JOBS)

# ASAN_OPTIONS (in the sanitize test preset) keeps clang 16's __tls_get_addr
# interceptor off: with Debian 12's glibc it records dynamic thread-local
# blocks it cannot size (the curl stack loads some), and the leak check at
# exit then crashes scanning them. glibc allocates those blocks with malloc
# and points to them from the thread's static area, so they are still seen.
test-sanitize: build-sanitize
	@ctest --preset sanitize -j $(JOBS)

# A few seconds of each libFuzzer target of the sanitizer build: a crash, a
# leak, a hang or a target missing from the build fails the run.
FUZZ_TEST_SECONDS ?= 3
test-fuzz: build-sanitize
	@scripts/fuzz $(FUZZ_TEST_SECONDS)

lint:
	@scripts/lint

test: build build-sanitize lint test-core test-sanitize test-fuzz
	@scripts/test-extra

bench: build
	@scripts/setup --bench
	@cmake --build --preset default --target quarn_benches -j $(JOBS)
	@scripts/bench

clean:
	rm -rf build build-sanitize

# The libFuzzer targets alone, from the sanitizer build's tree, a minute each.
FUZZ_SECONDS ?= 60
fuzz: setup
	$(configure-sanitize)
	@cmake --build --preset sanitize --target quarn_fuzzers -j $(JOBS)
	@scripts/fuzz $(FUZZ_SECONDS)
