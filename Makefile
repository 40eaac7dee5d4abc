# The two commands of the README: `make demo` and `make test`. Both install
# the Debian packages they need when run as root.
SHELL := /bin/bash
BUILD ?= build
SAN_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs: `make fuzz` searches, `make test` only smokes.
FUZZ_SECONDS ?= 1800
FUZZ_SMOKE_SECONDS ?= 12
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

PACKAGES := cmake make g++ pkg-config libsimpleini-dev libjpeg62-turbo-dev libpng-dev \
            libtiff-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev \
            libexiv2-dev exiv2 libimage-exiftool-perl python3 libcpp-httplib-dev
# The Python package and its tests (Debian's /usr/bin/python3; pip and venv for the offline install test).
PACKAGES += python3-numpy python3-distributed python3-setuptools python3-pip python3-venv
# The fuzz targets: clang with libFuzzer and the sanitizer runtimes.
FUZZ_PACKAGES := clang libclang-rt-dev
# Only for drawing the survey map of the README (make map).
MAP_PACKAGES := python3-matplotlib

.PHONY: all deps build test test-plain test-sanitize demo clean bench deps-windows wine-prefix test-windows \
        test-windows-libs test-windows-quellor deps-map map \
        browser-deps deps-fuzz fuzz fuzz-build test-fuzz test-tsan

# Windows: the same sources through Debian's mingw-w64, run under Wine.
WIN_BUILD ?= build-windows
WIN32_BUILD ?= build-windows32
WIN_PACKAGES := mingw-w64 wine wine64 wine32
export WINEPREFIX := $(abspath $(WIN_BUILD))/wineprefix
export WINEDEBUG := -all

all: build

# Installs the Debian packages of $(1) that are missing, when run as root;
# otherwise says which are missing. wine32 needs the i386 architecture
# before apt can see it.
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	$(2) \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    export DEBIAN_FRONTEND=noninteractive; \
	    case " $$missing " in *" wine32 "*) \
	      dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386;; \
	    esac; \
	    apt-get update -qq && apt-get install -y -qq --no-install-recommends $$missing; \
	  else \
	    echo "missing Debian packages:$$missing"; \
	    echo "run 'make $@' as root, or: sudo apt-get install$$missing"; exit 1; \
	  fi; \
	fi
endef


deps:
	$(call install_missing,$(PACKAGES))

deps-windows:
	$(call install_missing,$(WIN_PACKAGES))

# One prefix for every Windows test, with the null graphics driver so that
# test programs can own windows on a machine without a display.
wine-prefix: deps-windows
	@if [ ! -f $(WINEPREFIX)/.radx-ready ]; then \
	  mkdir -p $(WINEPREFIX) && wineboot -i && wineserver -w && \
	  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null && wineserver -w && \
	  touch $(WINEPREFIX)/.radx-ready; \
	fi

# The utility for Windows, 32-bit (the one shipped; built alone) and 64-bit
# (with the libraries' tree), each tested under Wine against the real Task
# Scheduler and real processes, among them copies of the other build's
# stand-in program.
.PHONY: test-windows-quellor
test-windows-quellor: deps wine-prefix
	cmake -S . -B $(WIN32_BUILD) --toolchain cmake/toolchain-i686-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRADX_QUELLOR_ONLY=ON
	cmake --build $(WIN32_BUILD) -j $(JOBS) --target quellor_win_test
	cmake -S . -B $(WIN_BUILD) --toolchain cmake/toolchain-x86_64-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRADX_QUELLOR_ONLY=OFF
	cmake --build $(WIN_BUILD) -j $(JOBS) --target quellor_win_test
	QUELLOR_OTHER_STAND_IN="$$(winepath -w $(WIN_BUILD)/bin/quellor_stand_in.exe)" \
	  ctest --test-dir $(WIN32_BUILD) -R '^quellor_windows$$' --output-on-failure
	QUELLOR_OTHER_STAND_IN="$$(winepath -w $(WIN32_BUILD)/bin/quellor_stand_in.exe)" \
	  ctest --test-dir $(WIN_BUILD) -R '^quellor_windows$$' --output-on-failure

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The viewer's browser test: Debian's Chromium, Node.js, and playwright-core
# at the version of tests/browser/package-lock.json.
BROWSER_PACKAGES := chromium nodejs
browser-deps:
	$(call install_missing,$(BROWSER_PACKAGES),command -v npm >/dev/null || missing="$$missing npm";)
	@if [ ! -f tests/browser/node_modules/playwright-core/package.json ] || \
	    [ tests/browser/package-lock.json -nt tests/browser/node_modules/.package-lock.json ]; then \
	  cd tests/browser && npm ci --no-audit --no-fund; \
	fi

# Node.js first: the build's configure step looks for it.
test-plain: browser-deps build
	RADX_BROWSER_REQUIRED=1 ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRADX_SANITIZE=ON -DRADX_BUILD_BENCH=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

# The Windows suite after the Linux ones, so that a Linux failure shows first.
test: test-plain test-sanitize test-tsan test-fuzz
	$(MAKE) test-windows

# Concurrent use under ThreadSanitizer: only what the concurrency tests need.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRADX_TSAN=ON -DRADX_BUILD_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target concurrency_test
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(TSAN_BUILD) -L concurrency --output-on-failure

deps-fuzz:
	$(call install_missing,$(FUZZ_PACKAGES))

# The libFuzzer programs (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and their seeds, written by the sample writer.
fuzz-build: deps deps-fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRADX_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target radx_fuzz
	rm -rf $(FUZZ_BUILD)/seeds && $(FUZZ_BUILD)/bin/radx_fuzz_seeds $(FUZZ_BUILD)/seeds

# Every target for FUZZ_SECONDS, $(JOBS) at a time; the corpora grow in
# $(FUZZ_BUILD)/corpus, findings land in $(FUZZ_BUILD)/findings.
fuzz: fuzz-build
	tests/fuzz/run_fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

test-fuzz: fuzz-build
	tests/fuzz/run_fuzzers $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS) 1

# The libraries for Windows (build-windows/lib: the four DLLs and
# libv_list.ini) and the utility, both tested under Wine in one prefix.
# Both build in build-windows, which two cmake runs must never share: one
# after the other even under make -j.
.NOTPARALLEL:
test-windows: test-windows-libs test-windows-quellor
	wineserver -k 2>/dev/null || true

# The Linux build writes every sample kind and what libradx gives for each;
# the Windows build compares its DLLs' results with them under Wine, and
# its DLLs' export tables with the Linux libraries'.
test-windows-libs: deps wine-prefix
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target radx_win_reference
	$(BUILD)/bin/radx_win_reference $(WIN_BUILD)/reference
	cmake -S . -B $(WIN_BUILD) --toolchain cmake/toolchain-x86_64-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRADX_LINUX_LIBRARY_DIR=$(abspath $(BUILD))/lib \
	  -DRADX_WIN_REFERENCE_DIR=$(abspath $(WIN_BUILD))/reference
	cmake --build $(WIN_BUILD) -j $(JOBS)
	ctest --test-dir $(WIN_BUILD) -R '^windows\.' --output-on-failure -j $(JOBS)

demo: build
	$(BUILD)/bin/radx sample -o samples/
	$(BUILD)/bin/radx batch samples/ -o out/ --alarm 200
	@echo "samples in samples/; renderings (*.png), temperature maps (*.tiff), summaries (*.json) and the survey index (index.csv, index.geojson) in out/"

# The benchmarks: every program of bench/ built in $(BUILD), each run on
# one core (taskset when the system has it) with its JSON report in
# $(BENCH_OUT), then the table of ratios over all reports (also in
# $(BENCH_OUT)/ratio_table.md). Each benchmark runs BENCH_REPETITIONS
# times and its median stands in the table: on a shared machine single runs
# of the same code differ by a fifth or more.
BENCH_OUT ?= $(BUILD)/bench
BENCH_REPETITIONS ?= 5
bench: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRADX_BUILD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target bench_programs
	@set -o pipefail; mkdir -p $(BENCH_OUT) && rm -f $(BENCH_OUT)/*.json; \
	pin=""; if command -v taskset >/dev/null && taskset -c 0 true 2>/dev/null; then pin="taskset -c 0"; fi; \
	failed=""; for program in $(BUILD)/bin/bench_*; do \
	  [ -x "$$program" ] || continue; name=$$(basename "$$program"); \
	  echo "$$name$${pin:+ ($$pin)}"; \
	  $$pin "$$program" --benchmark_repetitions=$(BENCH_REPETITIONS) --benchmark_report_aggregates_only=true \
	    --benchmark_format=json --benchmark_out=$(BENCH_OUT)/$$name.json >/dev/null \
	    || failed="$$failed $$name"; \
	done; \
	/usr/bin/python3 bench/ratio_table.py $(BENCH_OUT) | tee $(BENCH_OUT)/ratio_table.md; \
	if [ -n "$$failed" ]; then echo "failed:$$failed"; exit 1; fi

deps-map:
	$(call install_missing,$(MAP_PACKAGES))

# The README's picture of the demo's survey index.
map: demo deps-map
	/usr/bin/python3 tools/index_map.py out/index.geojson docs/survey_index.png

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD) $(WIN32_BUILD)
