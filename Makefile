# Two entry points on a fresh Debian 12 machine: `make run` and `make test`.
JOBS        ?= $(shell nproc)
BUILD_DIR   ?= build
ASAN_DIR    ?= build-asan
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Clones in other folders share the compiler cache: paths are hashed relative to the tree.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps build build-asan test test-fast test-asan run bench clean

all: build

deps:
	tools/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVRN_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)

# Every test, in the normal build and once more under AddressSanitizer and UBSan.
test: test-fast test-asan

test-fast: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

run: build
	@echo "The application is not there yet: only the libraries and their tests are built."

# Every benchmark of bench/ prints its figures; a benchmark whose own checks fail stops the run.
bench: build
	@for b in $$(find $(BUILD_DIR)/bench -maxdepth 1 -type f -executable -name 'bench_*' | sort); do \
	  echo "== $$b"; $$b || exit 1; \
	done

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
