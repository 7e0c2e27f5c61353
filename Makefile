# Entry points: `make demo` and `make test` work on a fresh Debian 12 machine.
BUILD ?= build
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DIST ?= dist

.PHONY: deps build install package test asan demo bench clean

deps:
	scripts/bootstrap

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Installs the stripped binary as $(PREFIX)/bin/vantrel, its license under
# share/doc/vantrel and the unpublished npm packages and crates that
# `vantrel new` copies into its projects under share/vantrel (see
# scripts/local-packages); it needs nothing from this checkout afterwards.
install: build
	scripts/local-packages $(BUILD)
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# Every artefact a release publishes, in $(DIST)/: the Debian package and the
# npm tarballs (see scripts/package).
package: build
	scripts/package $(BUILD) $(DIST)

# The end-to-end tests install the artefacts of `make package`.
test: package
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE 'e2e|rust'

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCH=ON -DVANTREL_TESTS=OFF >/dev/null
	cmake --build build-bench -j $(JOBS)
	bench/run build-bench
	bench/rust_library.sh build-bench

# The main job on the bundled example (scripts/demo): its generated client
# function for one endpoint, `check` on a broken copy and `diff` on a
# breaking edit, each timed. It builds only the binary it runs; `make test`
# builds the tests.
demo: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target vantrel
	scripts/demo $(BUILD)/vantrel

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(DIST) packages/effect-runtime/dist
