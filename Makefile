# Thin wrappers over scripts/setup, CMake presets and the test scripts.
# `make run` and `make test` work from a fresh Debian 12 machine.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
REPO ?= $(CURDIR)

.PHONY: setup configure build build-sanitize run test test-core test-sanitize lint bench clean

setup:
	@scripts/setup

configure: setup
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

build-sanitize: setup
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)

run: build
	@build/quarn "$(REPO)"

test-core: build
	@ctest --preset default -j $(JOBS)

test-sanitize: build-sanitize
	@ctest --preset sanitize -j $(JOBS)

lint:
	@scripts/lint

test: build build-sanitize lint test-core test-sanitize
	@scripts/test-extra

bench: build
	@scripts/setup --bench
	@cmake --build --preset default --target quarn_benches -j $(JOBS)
	@scripts/bench

clean:
	rm -rf build build-sanitize

FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/fuzz $(FUZZ_SECONDS)
