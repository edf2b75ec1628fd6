# Front door of the build: every target installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
# SABORA_WERROR=ON (as CI sets it) makes warnings errors; unset, the build folder keeps what it
# was configured with, so `make run` after a CI-style `make test` does not rebuild everything.
SABORA_WERROR ?=
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(SABORA_WERROR),-DSABORA_WERROR=$(SABORA_WERROR))

.PHONY: all deps configure build web web-if-installed test run bench format sanitize fuzz
FUZZ_SECONDS ?= 300
SANITIZE_BUILD ?= build-sanitize
# The one leak the sanitizer reports that is not ours (inside libdbus) is suppressed there.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitize.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The browser app: build/web (Emscripten; `make run` and `make test` build it when installed).
web: deps
	@SABORA_WERROR=$(SABORA_WERROR) JOBS=$(JOBS) ./scripts/build-web.sh $(BUILD)

web-if-installed: deps
	@SABORA_WERROR=$(SABORA_WERROR) JOBS=$(JOBS) ./scripts/build-web.sh $(BUILD) --if-installed

test: build web-if-installed
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

run: build web-if-installed
	@./scripts/run.sh $(BUILD)

# The app's frame costs (Google Benchmark), then the server under load (wrk).
bench: build
	@$(BUILD)/bench/frame_bench
	@if [ -x $(BUILD)/bench/paint_bench ]; then $(BUILD)/bench/paint_bench; fi
	@$(BUILD)/bench/mirror_bench
	@./scripts/bench.sh $(BUILD)
	@$(MAKE) --no-print-directory web-if-installed
	@/usr/bin/python3 tests/web/browser_bench.py --server $(BUILD)/server/sabora-server --web $(BUILD)/web

# The whole test suite on an ASan+UBSan build of its own. The browser page (WebAssembly, not
# sanitized) is the one `make test` builds, shared rather than built twice.
sanitize: deps web-if-installed
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSABORA_WERROR=$(SABORA_WERROR) -DSABORA_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@if [ -d $(BUILD)/web ]; then rm -rf $(SANITIZE_BUILD)/web && ln -s $(abspath $(BUILD))/web $(SANITIZE_BUILD)/web; fi
	@$(SANITIZE_ENV) ctest --test-dir $(SANITIZE_BUILD) -j $(JOBS) --output-on-failure

# Each libFuzzer target for FUZZ_SECONDS, built with clang in build-fuzz/.
fuzz: deps
	@JOBS=$(JOBS) ./scripts/fuzz.sh $(FUZZ_SECONDS)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i
