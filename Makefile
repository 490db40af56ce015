# make run        installs what is missing, builds and starts Marrowgate; with no catalogue
#                 set in the settings file, against the build's demo catalogue (scripts/run-with-demo)
# make test       the same set-up, then every test
# make test-asan  every test again in a build with AddressSanitizer and UBSan
# make fuzz       each fuzzer for FUZZ_TIME seconds, in a clang build of its own
# make bench      the benchmarks, each failing when its target is missed (registry edit
#                 against cp and cp + sync, download against curl,
#                 start-up against a bare Qt window and against Q4Wine, prefix creation through our
#                 launcher against bare Wine, a second port's prefix copied from the
#                 template against wineboot and its disk on XFS with reflinks, the library's first scan against the same reads done plainly, its
#                 stored-list load and catalogue filter, the grid's page switch against plain
#                 labels, the wrapper comparison against diff -r, the whole installation
#                 against its operations by hand, the engine compression against tar and
#                 7za by hand), in a Release build of its own

BUILD_DIR ?= build
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
RELEASE_DIR ?= build-release
FUZZ_TIME ?= 60
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-asan clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

$(ASAN_DIR)/build.ninja:
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMG_SANITIZE=ON

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	scripts/run-with-demo $(BUILD_DIR)

# The whole suite runs every test executable at once, Wine's among them, and
# the disk's flushes queue behind each other: the settings file's lock and
# flush on the main thread can take more than a second there. Its stalls are
# printed with their stacks; an executable run on its own, or ctest by hand,
# fails them.
STALL_MODE_UNDER_LOAD ?= report

test: build
	scripts/check-layers
	scripts/check-symbols $(BUILD_DIR)
	cd $(BUILD_DIR) && MG_STALL_MODE=$(STALL_MODE_UNDER_LOAD) ctest --output-on-failure -j $(JOBS)

# The sanitizers' shadow memory and Wine's prefixes (copies of 700 MB each)
# crowd a small machine: the tests that run Wine run two at a time here.
ASAN_WINE_JOBS ?= 6

test-asan: deps $(ASAN_DIR)/build.ninja
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -LE wine -j $(JOBS)
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -L wine -j $(ASAN_WINE_JOBS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(RELEASE_DIR)

# Tests (and GTest) stay out of this build; the corpora are seeded at build time.
.PHONY: fuzz
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMG_FUZZ=ON -DMG_BUILD_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@set -e; for fuzzer in $(FUZZ_DIR)/fuzzers/*; do \
	  name=$$(basename $$fuzzer); \
	  mkdir -p $(FUZZ_DIR)/fuzz-findings/$$name; \
	  echo "== $$name for $(FUZZ_TIME) s"; \
	  $$fuzzer -max_total_time=$(FUZZ_TIME) -artifact_prefix=$(FUZZ_DIR)/fuzz-findings/$$name/ \
	    $(FUZZ_DIR)/fuzz-corpus/$$name; \
	done

.PHONY: bench
bench: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMG_BUILD_TESTS=OFF
	# The whole build, not a list of targets: a bench that runs something new
	# (a Windows program, a helper tool) finds it built.
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	# Every bench runs, whatever one before it says; a missed target or a
	# failed bench fails the whole run at its end, naming the benches.
	@failed=; \
	bench/registry-bench.sh $(RELEASE_DIR)/bench/registry-bench || failed="$$failed registry-bench"; \
	bench/download-bench.sh $(RELEASE_DIR)/bench/download-bench $(RELEASE_DIR)/tests/support/marrowgate-fixture-server || failed="$$failed download-bench"; \
	bench/startup-bench.sh $(RELEASE_DIR)/bench/startup-bench $(RELEASE_DIR)/bench/window-bench $(RELEASE_DIR)/marrowgate || failed="$$failed startup-bench"; \
	bench/prefix-bench.sh $(RELEASE_DIR)/bench/prefix-bench $(RELEASE_DIR)/platform/launcher/WineskinLauncher || failed="$$failed prefix-bench"; \
	bench/prefix-template-bench.sh $(RELEASE_DIR)/bench/prefix-template-bench $(RELEASE_DIR)/platform/launcher/WineskinLauncher || failed="$$failed prefix-template-bench"; \
	bench/library-bench.sh $(RELEASE_DIR)/bench/library-bench || failed="$$failed library-bench"; \
	bench/winetricks-bench.sh $(RELEASE_DIR)/bench/winetricks-bench || failed="$$failed winetricks-bench"; \
	bench/grid-bench.sh $(RELEASE_DIR)/bench/grid-bench || failed="$$failed grid-bench"; \
	bench/compare-bench.sh $(RELEASE_DIR)/bench/compare-bench || failed="$$failed compare-bench"; \
	bench/install-bench.sh $(RELEASE_DIR)/bench/install-bench $(RELEASE_DIR)/winprograms/testinstaller.exe || failed="$$failed install-bench"; \
	bench/compress-bench.sh $(RELEASE_DIR)/bench/compress-bench || failed="$$failed compress-bench"; \
	if [ -n "$$failed" ]; then echo "make bench: failed or missed a target:$$failed" >&2; exit 1; fi
