# The two commands of the README. Both install what they need first.
BUILD   ?= build
# clang with ASan + UBSan: the core's unit tests and the fuzz targets, on a
# core that carries libFuzzer's coverage (-DKELVO_FUZZ=ON).
ASAN    ?= build-asan
FUZZ    ?= $(ASAN)
TSAN    ?= build-tsan
WIN     ?= build-win
# The second build of the package, which must give the same .deb.
REPRO   ?= build-repro
# How long make fuzz runs each target.
FUZZ_SECONDS ?= 60
JOBS    ?= $(shell nproc)
# Most tests wait on the protocol's pauses, the simulator or Wine rather
# than compute: they run two to a processor. With four, beside the builds
# and the package checks on 2 cores, a window test against the simulator
# once failed; the tests lane ends long before the Windows build beside it
# either way.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
# The lanes that compile run at a lower priority, so that the tests that run
# beside them get the processor as soon as they need it.
NICE    ?= nice -n 10
# The unit test programs; the sanitizer build needs nothing else.
UNIT_TESTS = base_tests editor_tests link_tests device_tests files_tests session_tests texts_tests sim_tests
# The sanitizer build's flags, for make test and make fuzz alike: one build
# folder serves both. Optimised a little (-O1), as ASan wants for its speed
# and the fuzz runs for theirs, with line tables (-g1) for the reports.
ASAN_CMAKE = -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
             -DKELVO_FUZZ=ON -DKELVO_UNITY_TESTS=ON -DKELVO_BUILD_GUI=OFF -DKELVO_WERROR=ON
# The tests whose code runs on more than one thread: the serial device's
# reader and writer, a transfer on the window's worker, the fake adapter's
# clock, sessions on several adapters at once and the logs they share. Built
# by clang, without optimisation and with line tables only (-g1), which is
# all a report needs and quickest to build.
TSAN_TESTS = link_tests device_tests session_tests files_tests
# Each lane's start, end, wall and CPU time, printed as a table at the end
# of make test (scripts/lane-times.sh).
LANE_TIMES = $(abspath $(BUILD))/lane-times.txt
LANE = $(CURDIR)/scripts/lane-times.sh $(LANE_TIMES)

.PHONY: all deps build run package test test-fast fuzz-build fuzz format format-check tidy bench screenshots clean \
        lane-format lane-build lane-tests lane-package lane-repro lane-asan lane-asan-tests lane-fuzz lane-tsan \
        lane-tsan-tests lane-win lane-win-run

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

# The Debian package, $(BUILD)/kelvo_<version>_<arch>.deb (cmake/packaging.cmake).
package: build
	cmake --build $(BUILD) --target package

# Every test: the layout check, the normal build's unit, integration and
# window tests, the core's unit tests again under ASan + UBSan, the link,
# device, session and files tests under ThreadSanitizer, the Debian package
# checked and tried unpacked as an ordinary user, its hardening checked and a second
# build of it compared byte for byte, a short, fixed run of every fuzz
# target, and the Windows lane (the MinGW-w64 build under Wine: kelvo-cli.exe
# compared with the Linux kelvo-cli against the simulated adapter, and
# kelvo.exe driven on a virtual display). The lane's static Qt for MinGW is
# built from Debian's source the first time, into ~/.cache/kelvo/ (about 5
# minutes on 10 cores, 20 on 2), unless KELVO_QT_MINGW names a ready one.
# All builds treat warnings as errors.
#
# Each of these is a lane below (make lane-NAME runs one, with the lanes it
# needs). make test runs the lanes that compile one after the other, each on
# every processor, and beside them the lanes that mostly wait; the output of
# each lane comes whole when it ends, and at the end a table of their times.
test: deps
	@./scripts/lane-times.sh --begin $(LANE_TIMES)
	@$(MAKE) --no-print-directory -j 8 --output-sync=target LANES_IN_ORDER=1 \
	  lane-tests lane-package lane-repro lane-asan-tests lane-fuzz lane-tsan-tests lane-win-run
	@echo "make test: every lane passed; the times, on $(JOBS) jobs:"
	@./scripts/lane-times.sh --report $(LANE_TIMES)

# The order of the lanes that compile, in make test: the normal build first,
# which the waiting lanes need most; the package's second build last, beside
# the last of the waiting lanes.
ifdef LANES_IN_ORDER
lane-win: lane-build
lane-asan: lane-win
lane-fuzz: lane-asan
lane-tsan: lane-fuzz
lane-repro: lane-tsan
endif

# A sanitizer build's folder that another compiler configured before (these
# builds were once GCC's) is configured afresh: CMake keeps a folder's
# compiler for good.
clang_folder = grep -qs "^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$$" $(1)/CMakeCache.txt || rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles

lane-format: deps
	$(LANE) "format and layers" $(MAKE) --no-print-directory format-check

lane-build: lane-format
	$(LANE) "build" sh -c 'cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_WERROR=ON \
	  >/dev/null && $(NICE) cmake --build $(BUILD) -j $(JOBS)'

lane-tests: lane-build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen $(LANE) "tests" ctest --output-on-failure -j $(TEST_JOBS)

lane-package: lane-build
	$(LANE) "package checks" ./scripts/check-package.sh $(BUILD)

# After lane-package: both make the package in $(BUILD).
lane-repro: lane-package
	JOBS=$(JOBS) $(LANE) "package second build" $(NICE) ./scripts/check-package-build.sh $(BUILD) $(REPRO)

lane-asan: lane-format
	$(LANE) "ASan + UBSan build" sh -c '$(call clang_folder,$(ASAN)); cmake -S . -B $(ASAN) $(ASAN_CMAKE) >/dev/null && \
	  $(NICE) cmake --build $(ASAN) -j $(JOBS) --target $(UNIT_TESTS) fuzz_targets'

lane-asan-tests: lane-asan
	cd $(ASAN) && $(LANE) "ASan + UBSan tests" ctest -L unit --output-on-failure -j $(TEST_JOBS)

# Each fuzz target for its fixed count of inputs: computes all the way.
lane-fuzz: lane-asan
	cd $(ASAN) && $(LANE) "fuzz runs" $(NICE) ctest -L fuzz --output-on-failure -j $(JOBS)

lane-tsan: lane-format
	$(LANE) "TSan build" sh -c '$(call clang_folder,$(TSAN)); cmake -S . -B $(TSAN) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKELVO_TSAN=ON -DKELVO_UNITY_TESTS=ON -DKELVO_BUILD_GUI=OFF -DKELVO_WERROR=ON >/dev/null && \
	  $(NICE) cmake --build $(TSAN) -j $(JOBS) --target $(TSAN_TESTS)'

lane-tsan-tests: lane-tsan
	cd $(TSAN) && TSAN_OPTIONS=halt_on_error=1 $(LANE) "TSan tests" ctest -L unit --output-on-failure -j $(TEST_JOBS)

lane-win: lane-format
	$(LANE) "Windows build" $(NICE) ./scripts/windows-lane.sh --build $(BUILD)/bin $(WIN)

# The whole lane, whose build lane-win has done.
lane-win-run: lane-win lane-build
	$(LANE) "Windows run" ./scripts/windows-lane.sh $(BUILD)/bin $(WIN)

# The fuzz targets of tests/fuzz: clang, libFuzzer, ASan + UBSan, in the
# sanitizer build's folder, of which this builds only the fuzz targets.
fuzz-build: deps
	$(call clang_folder,$(FUZZ)); cmake -S . -B $(FUZZ) $(ASAN_CMAKE) >/dev/null
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_targets

# Every fuzz target for FUZZ_SECONDS each, its finds kept in $(FUZZ)/fuzz-corpus.
fuzz: fuzz-build
	./scripts/fuzz.sh --seconds $(FUZZ_SECONDS) $(FUZZ)

# Every C++ file laid out as .clang-format says; format-check only looks,
# and also checks that no layer includes one it may not reach and that every
# path the comments, scripts, CMake files and documents name exists.
format:
	./scripts/format.sh

format-check: deps
	./scripts/format.sh --check
	./scripts/check-layers.sh
	./scripts/check-paths.sh

# The checks of .clang-tidy over every source file of every room, the fuzz
# targets' and the Windows files' included (scripts/tidy.sh).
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
	rm -rf $(BUILD) $(ASAN) $(TSAN) $(FUZZ) $(WIN) $(REPRO)
