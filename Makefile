# Front door over CMake. On a fresh Debian 12, `tools/install-deps` first
# (it also brings make); after that `make run` and `make test` install what
# they need themselves.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WIN_BUILD  ?= build-windows
JOBS       ?= $(shell nproc)
# Most tests wait (for a window, a child program, a timer, a broker) more than
# they compute, and each has its own display, ports and folders: CTest runs
# twice as many at once as there are cores.
TEST_JOBS  ?= $(shell echo $$(( $(JOBS) * 2 )))
CMAKE_FLAGS ?= -DPEGELBLICK_WERROR=ON

# The first configuration of $(BUILD) leaves the tests and benchmarks out
# when only the program is asked for, so that it needs neither GoogleTest nor
# Google Benchmark; the targets that need them switch them on.
PROGRAM_ONLY = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF -DPEGELBLICK_BUILD_BENCH=OFF)
WITH_TESTS   = -DBUILD_TESTING=ON -DPEGELBLICK_BUILD_BENCH=ON

.PHONY: all deps deps-test configure build build-all run demo package package-windows windows-configure \
        windows-libraries format-check check test test-normal test-asan test-windows fuzz fuzz-short fuzz-build bench clean

all: build

deps:
	tools/install-deps

deps-test:
	tools/install-deps --test

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(PROGRAM_ONLY) $(CMAKE_FLAGS)

# The program and the simulated board only.
build: configure
	cmake --build $(BUILD) -j$(JOBS) --target pegelblick usbsim

# Everything, tests and benchmarks included.
build-all: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WITH_TESTS) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

# Builds and starts the program.
run: build
	$(BUILD)/app/pegelblick

# Starts the program against the simulated board: the board shows as found,
# and readings start with a click on Start.
demo: build
	LD_LIBRARY_PATH=$(CURDIR)/$(BUILD)/sim/lib $(BUILD)/app/pegelblick

# The Debian packages of the window and the logger (build/pegelblick_*.deb,
# build/pegelblick-logger_*.deb).
package: configure
	cd $(BUILD) && cpack -G DEB

# The loop to run while working: the sources' format, the normal build, and the tests that need
# nothing but the build (label unit) or a virtual X display (label window).
# The whole-program, Wayland, soak, packaging and Windows tests run in `make test`.
# Every C++ source as .clang-format says; a difference fails check and test.
format-check:
	tools/check-format

check: deps-test format-check
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WITH_TESTS) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)
	tools/run-leaving-nothing ctest --test-dir $(BUILD) --output-on-failure -j$(TEST_JOBS) -L '^(unit|window)$$'

# The whole suite twice: a normal build and one under AddressSanitizer and
# UndefinedBehaviorSanitizer, both with warnings as errors; then the whole
# program once more, built for Windows and run under wine. It fails, too, if
# any process the run started outlives it (tools/run-leaving-nothing).
# The libraries for Windows (wxWidgets above all) are built beside the first
# stages, at low priority, on the cores the tests leave idle; test-windows
# waits for them (each build script takes a lock) and builds whatever is
# still missing itself, so a failure there shows in the stage that needs it.
# Their output goes to $(WIN_BUILD)/libraries.log.
test: deps-test format-check
	mkdir -p $(WIN_BUILD)
	tools/run-leaving-nothing sh -c 'libraries=PEGELBLICK_WINDOWS_LIBRARIES=$$$$; \
	  env "$$libraries" nice -n 10 $(MAKE) --no-print-directory windows-libraries >$(WIN_BUILD)/libraries.log 2>&1 & \
	  $(MAKE) test-normal && $(MAKE) test-asan && $(MAKE) test-windows && $(MAKE) fuzz-short; status=$$?; \
	  tools/marked-processes --end "$$libraries" >/dev/null; exit $$status'

test-normal:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WITH_TESTS) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j$(TEST_JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPEGELBLICK_SANITIZE=ON -DPEGELBLICK_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(TEST_JOBS)

# libFuzzer targets: a short bounded run is part of `make test`, `make fuzz` runs longer.
fuzz-build:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEGELBLICK_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j$(JOBS)

fuzz-short: fuzz-build
	tools/run-fuzzers $(FUZZ_BUILD) 60

fuzz: deps-test fuzz-build
	tools/run-fuzzers $(FUZZ_BUILD) 900

# The whole program and its tests cross-built for 64-bit Windows and run under
# wine, the window on a virtual display. wxWidgets for Windows is not packaged
# by Debian: tools/build-wxmsw builds it from Debian's source once (15-35 min)
# and caches it; tools/build-mqtt-msw does the same for the MQTT client library
# and OpenSSL (about 2 min). wine's servers and displays are ended afterwards,
# passed or failed.
WIN_PREFIXES = $(abspath $(WIN_BUILD))/wine-prefix $(abspath $(WIN_BUILD))/wine-prefix-windows \
               $(abspath $(WIN_BUILD))/wine-prefix-installer

# wxWidgets, the MQTT client, the spreadsheet and the HTTP server libraries for
# Windows, each built once and cached (see the scripts).
windows-libraries:
	tools/build-wxmsw >/dev/null && tools/build-mqtt-msw >/dev/null && tools/build-xlsx-msw >/dev/null && \
	  tools/build-microhttpd-msw >/dev/null

windows-configure:
	wxmsw="$$(tools/build-wxmsw)" && mqtt="$$(tools/build-mqtt-msw)" && xlsx="$$(tools/build-xlsx-msw)" && \
	  microhttpd="$$(tools/build-microhttpd-msw)" && \
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DwxWidgets_CONFIG_EXECUTABLE="$$wxmsw/bin/wx-config" -DPEGELBLICK_BUILD_APP=ON \
	  -DPEGELBLICK_MQTT_PREFIX="$$mqtt" -DPEGELBLICK_XLSX_PREFIX="$$xlsx" \
	  -DPEGELBLICK_MICROHTTPD_PREFIX="$$microhttpd" -DPEGELBLICK_BUILD_BENCH=OFF $(CMAKE_FLAGS)

test-windows: windows-configure
	cmake --build $(WIN_BUILD) -j$(JOBS)
	ctest --test-dir $(WIN_BUILD) --output-on-failure -j$(TEST_JOBS); status=$$?; \
	  for prefix in $(WIN_PREFIXES); do tools/wine-display $$prefix stop; done; exit $$status

# The Windows installer and portable zip ($(WIN_BUILD)/package/).
package-windows: deps-test windows-configure
	cmake --build $(WIN_BUILD) --target package_windows -j$(JOBS)

bench: build-all
	tools/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD)
