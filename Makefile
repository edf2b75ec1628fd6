# Front door of the build: every target installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
# SABORA_WERROR=ON (as CI sets it) makes warnings errors; unset, the build folder keeps what it
# was configured with, so `make run` after a CI-style `make test` does not rebuild everything.
SABORA_WERROR ?=
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(SABORA_WERROR),-DSABORA_WERROR=$(SABORA_WERROR))

.PHONY: all deps configure build web web-if-installed test run bench format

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

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i
