# The two commands of the README. Both install what they need first.
BUILD   ?= build
ASAN    ?= build-asan
JOBS    ?= $(shell nproc)
# The unit test programs; the sanitizer build needs nothing else.
UNIT_TESTS = editor_tests link_tests device_tests app_tests sim_tests

.PHONY: all deps build run test test-fast format format-check tidy bench screenshots clean

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Builds everything, starts the simulated adapter as COM1 beside the window
# and opens the window; the simulator ends when the window closes.
run: build
	./scripts/run-with-sim.sh $(BUILD)/bin

# Every test: the layout check, the normal build's unit, integration and
# window tests, then the core's unit tests again under ASan + UBSan. Both
# builds treat warnings as errors.
test: format-check deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON -DKELVO_BUILD_GUI=OFF \
	      -DKELVO_WERROR=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS) --target $(UNIT_TESTS)
	cd $(ASAN) && ctest -L unit --output-on-failure -j $(JOBS)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Every C++ file laid out as .clang-format says; format-check only looks,
# and also checks that no layer includes one it may not reach.
format:
	./scripts/format.sh

format-check: deps
	./scripts/format.sh --check
	./scripts/check-layers.sh

# The checks of .clang-tidy over every source file of the normal build.
tidy: build
	./scripts/tidy.sh $(BUILD)

# Only the normal build's tests, for a quick loop while working.
test-fast: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Wall and CPU time of the transfers, of a Write through the window and of
# the reply path, against the simulated adapter.
bench: build
	$(BUILD)/bin/transfer_bench 10
	QT_QPA_PLATFORM=offscreen $(BUILD)/bin/window_bench 10
	$(BUILD)/bin/link_bench 200

# docs/kelvo-en.png and docs/kelvo-zh.png, drawn on a virtual X display.
screenshots: build
	./scripts/screenshots.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN)
