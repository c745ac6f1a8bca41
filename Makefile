# Brindlewood: `make run` builds optimised and starts the application,
# `make test` builds with sanitizers and runs every test.
JOBS ?= $(shell nproc)
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache,)
# Paths under the project are hashed relative to it, so clones and work trees share one compiler cache.
export CCACHE_BASEDIR ?= $(CURDIR)
# Debug information names the build folder; without this every work tree's build would hash differently.
export CCACHE_NOHASHDIR ?= 1
# The interface's targets compile with precompiled headers, which the compiler cache takes only with these:
# the header is made moments before the sources that include it, and names no time macros.
export CCACHE_SLOPPINESS ?= pch_defines,time_macros,include_file_mtime,include_file_ctime

# make fuzz: how long each fuzz target runs, and which run (all by default).
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

.PHONY: deps run test build-release build-test build-bench build-fuzz build-test-threads test-threads \
	bench fuzz clean format

deps:
	@scripts/install-deps

# The application's build holds only what it runs: no tests, no benchmarks.
build-release: deps
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLEWOOD_TESTS=OFF \
		-DBRINDLEWOOD_BENCH=OFF $(LAUNCHER) >/dev/null
	@cmake --build build/release -j $(JOBS)

build-bench: deps
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLEWOOD_TESTS=OFF \
		-DBRINDLEWOOD_BENCH=ON $(LAUNCHER) >/dev/null
	@cmake --build build/bench -j $(JOBS)

# The sanitizer trees are compiled by clang: the tests' build takes half the processor time GCC's took, for
# the same checks. `make run` stays GCC's, optimised. A tree another compiler configured is configured
# afresh: CMake would start it over itself, without the options given with the change.
SANITIZER_COMPILERS := -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
fresh-if-not-clang = if [ -f $(1)/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++-14$$' $(1)/CMakeCache.txt; \
	then rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; fi

build-test: deps
	@$(call fresh-if-not-clang,build/test)
	@cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDLEWOOD_SANITIZE=ON -DBRINDLEWOOD_TESTS=ON \
		$(SANITIZER_COMPILERS) $(LAUNCHER) >/dev/null
	@cmake --build build/test -j $(JOBS)

run: build-release
	@exec build/release/src/app/brindlewood

# The tests run with a home folder that is new and empty, without the runner's own XDG folders: each test
# executable keeps its files in a scratch folder of its own, and one that wrote a file of whoever runs the
# tests (a setting, a toolkit's state) would leave it there. Anything left fails the run. The fixtures the
# test processes share (tests/SharedFixtures.h) are made anew in a folder of the run's own.
test: build-test
	@home=$$(mktemp -d "$${TMPDIR:-/tmp}/brindlewood-tests-home-XXXXXX") || exit 1; \
	fixtures=$$(mktemp -d "$${TMPDIR:-/tmp}/brindlewood-tests-fixtures-XXXXXX") || exit 1; \
	status=0; (cd build/test && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME \
		HOME="$$home" BRINDLEWOOD_TEST_FIXTURES="$$fixtures" ctest --output-on-failure -j $(JOBS)) || status=$$?; \
	rm -rf "$$fixtures"; left=$$(cd "$$home" && find . -mindepth 1 | sort); rm -rf "$$home"; \
	if [ -n "$$left" ]; then echo "The tests wrote in their runner's home folder:" >&2; echo "$$left" >&2; exit 1; fi; \
	exit $$status

# The tests of the code that runs threads, under ThreadSanitizer: a tree of its own (it can't be combined with
# AddressSanitizer), holding only the executables scripts/run-thread-tests runs, JOBS suites at once.
# `.ci/run` runs it after `make test`.
THREAD_TEST_TARGETS := platform_tests toolbox_tests framework_tests library_tests processing_tests jobs_tests \
	views_tests panels_tests app_tests
build-test-threads: deps
	@$(call fresh-if-not-clang,build/tsan)
	@cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDLEWOOD_SANITIZE_THREAD=ON \
		-DBRINDLEWOOD_TESTS=ON $(SANITIZER_COMPILERS) $(LAUNCHER) >/dev/null
	@cmake --build build/tsan -j $(JOBS) --target $(THREAD_TEST_TARGETS)

test-threads: build-test-threads
	@scripts/run-thread-tests build/tsan $(JOBS)

# The fuzz targets need the whole project built by clang with libFuzzer's coverage: a tree of its own.
build-fuzz: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DBRINDLEWOOD_FUZZ=ON \
		-DBRINDLEWOOD_TESTS=OFF -DBRINDLEWOOD_BENCH=OFF $(LAUNCHER) >/dev/null
	@cmake --build build/fuzz -j $(JOBS)

# Each target runs FUZZ_SECONDS over a working copy of its corpus; see scripts/run-fuzzers.
fuzz: build-fuzz
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzzers build/fuzz $(FUZZ_TARGETS)

# slow_disk_stop_bench measures a slow disk that only its runner has: it is run by hand with that disk's folder.
# A benchmark that fails fails the run, after the others have run.
bench: build-bench
	@status=0; for b in build/bench/bench/*_bench; do \
		case "$$b" in */slow_disk_stop_bench) continue ;; esac; \
		[ -x "$$b" ] || continue; "$$b" || { echo "$$b failed" >&2; status=1; }; \
	done; exit $$status

format:
	@find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	@rm -rf build
