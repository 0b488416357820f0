# The newcomer's commands. Each one installs the Debian packages it needs
# when they are missing, and says nothing about packages when all is there.
NPROC := $(shell nproc)
WIN32_DIR := build/win32
NATIVE_DIR := build/native

.PHONY: all deps build test release demo bench fuzz screenshots format clean

all: build

deps:
	@bash tools/install-deps.sh

build: deps
	@test -f $(WIN32_DIR)/CMakeCache.txt || cmake -S . -B $(WIN32_DIR) \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
	@cmake --build $(WIN32_DIR) -j$(NPROC) -- --no-print-directory
	@test -f $(NATIVE_DIR)/CMakeCache.txt || cmake -S . -B $(NATIVE_DIR) \
	    -DCMAKE_BUILD_TYPE=Debug -DWK_WIN32_DIR=$(CURDIR)/$(WIN32_DIR) >/dev/null
	@cmake --build $(NATIVE_DIR) -j$(NPROC) -- --no-print-directory
	@ln -sf $(NATIVE_DIR)/compile_commands.json compile_commands.json

# Every test runs once: a test that passes only on a second run is a race to
# find, not to hide.
test: build
	@cd $(NATIVE_DIR) && ctest --output-on-failure -j$(NPROC)

# The EXE of the build, signed with the vendor's certificate (WK_SIGN_CERT,
# WK_SIGN_KEY; see the README), into build/release or WK_RELEASE_DIR.
release: build
	@python3 tools/release.py $(WIN32_DIR)/WKUNINSTALL.EXE

demo: build
	@bash tools/demo.sh

bench: build
	@bash tools/install-deps.sh --bench
	@bash tools/bench.sh

fuzz:
	@bash tools/fuzz.sh

screenshots: build
	@bash tools/screenshots.sh

format: deps
	@bash tools/format.sh

clean:
	rm -rf build compile_commands.json
