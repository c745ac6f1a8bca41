# Brindlewood: `make run` builds optimised and starts the application,
# `make test` builds with sanitizers and runs every test.
JOBS ?= $(shell nproc)
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache,)

.PHONY: deps run test build-release build-test bench clean format

deps:
	@scripts/install-deps

build-release: deps
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) >/dev/null
	@cmake --build build/release -j $(JOBS)

build-test: deps
	@cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDLEWOOD_SANITIZE=ON $(LAUNCHER) >/dev/null
	@cmake --build build/test -j $(JOBS)

run: build-release
	@if [ -x build/release/src/app/brindlewood ]; then \
		exec build/release/src/app/brindlewood; \
	else \
		echo "The engine libraries are built; the application window is not built yet."; \
	fi

test: build-test
	@cd build/test && ctest --output-on-failure -j $(JOBS)

bench: build-release
	@for b in build/release/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

format:
	@find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	@rm -rf build
