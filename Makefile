# Quick start: `make run` and `make test`. Both install the Debian packages
# they need when they are missing (the machine is Debian 12, run as root).

JOBS ?= $(shell nproc)
BUILD_PACKAGES = cmake ninja-build g++ pkg-config libsdl2-dev libx11-dev libxcb-shm0-dev libfreetype-dev libfontconfig-dev \
  fonts-dejavu-core fonts-dejavu-extra fonts-droid-fallback libcurl4-openssl-dev libpng-dev libjpeg62-turbo-dev libssl-dev libv4l-dev xdg-utils \
  libre-dev librem-dev libexpat1-dev
TEST_PACKAGES = python3 clang-format libgtest-dev libgmock-dev xvfb xauth imagemagick libgif-dev libstb-dev sip-tester gdb
BENCH_PACKAGES = libbenchmark-dev libgumbo-dev libgif-dev libsdl2-ttf-dev xvfb xauth
FUZZ_PACKAGES = clang libclang-rt-14-dev
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1

.PHONY: run test test-tsan bench fuzz programs deps-build deps-test deps-bench deps-fuzz clean

define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
endef

deps-build:
	$(call install_missing,$(BUILD_PACKAGES))
deps-test: deps-build
	$(call install_missing,$(TEST_PACKAGES))
deps-bench: deps-build
	$(call install_missing,$(BENCH_PACKAGES))
deps-fuzz: deps-build
	$(call install_missing,$(FUZZ_PACKAGES))

build/run/build.ninja:
	cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZINTU_TESTS=OFF

run: deps-test build/run/build.ninja
	cmake --build build/run -j $(JOBS)
	scripts/run.sh build/run

# The test build holds the client, the suite, every benchmark (built, not
# run) and every fuzz target; the suite replays each fuzz target over the
# inputs kept in its corpus (the tests FuzzCorpus.*).
build/test/build.ninja:
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZINTU_SANITIZE=ON -DZINTU_WERROR=ON -DZINTU_BENCH=ON

test: deps-test deps-bench build/test/build.ninja
	cmake --build build/test -j $(JOBS)
	cd build/test && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The optimised and clang builds `make test` does not make: every benchmark
# (Release, not run) and every fuzz target linked with libFuzzer, each run
# once over its kept corpus.
programs: deps-bench deps-fuzz build/bench/build.ninja build/fuzz/build.ninja
	cmake --build build/bench -j $(JOBS)
	cmake --build build/fuzz -j $(JOBS)
	scripts/fuzz_corpus.sh build/fuzz

build/tsan/build.ninja:
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZINTU_TSAN=ON -DZINTU_WERROR=ON

# The whole suite once under ThreadSanitizer (slower; not part of `make test`).
test-tsan: deps-test build/tsan/build.ninja
	cmake --build build/tsan -j $(JOBS)
	cd build/tsan && TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1" ctest --output-on-failure -j $(JOBS)

build/bench/build.ninja:
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZINTU_TESTS=OFF -DZINTU_BENCH=ON

bench: deps-bench build/bench/build.ninja
	cmake --build build/bench -j $(JOBS) --target run_benchmarks

build/fuzz/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZINTU_FUZZ=ON

# Runs every fuzz target for FUZZ_SECONDS (60 by default) under ASan/UBSan,
# FUZZ_JOBS of them side by side (1 by default).
fuzz: deps-fuzz build/fuzz/build.ninja
	cmake --build build/fuzz -j $(JOBS)
	FUZZ_JOBS=$(FUZZ_JOBS) scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
