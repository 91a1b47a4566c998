# Front door for people and CI: set-up, build, test, run.
BUILD_DIR ?= build
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build test package run bench stress fuzz sanitize clean

all: build

bootstrap:
	@bash scripts/bootstrap.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: bootstrap $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$$(nproc)

# The Debian package, build/lexorbis_<version>_<arch>.deb.
package: build
	cmake --build $(BUILD_DIR) --target package

# The workbench on the arithmetic example; without a display, lexo on it.
run: build
	@if [ -x $(BUILD_DIR)/lexorbis ] && [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  echo "Opening the workbench on examples/arithmetic.lexo"; \
	  $(BUILD_DIR)/lexorbis examples/arithmetic.lexo; \
	else \
	  echo "No display here (DISPLAY is not set), so here is lexo on the arithmetic example instead."; \
	  echo "\$$ lexo check examples/arithmetic.lexo"; \
	  $(BUILD_DIR)/lexo check examples/arithmetic.lexo && echo "(no definition errors)"; \
	  echo "\$$ lexo parse examples/arithmetic.lexo --rule expr examples/arithmetic.txt   # $$(cat examples/arithmetic.txt)"; \
	  $(BUILD_DIR)/lexo parse examples/arithmetic.lexo --rule expr examples/arithmetic.txt; \
	fi

bench: build
	$(BUILD_DIR)/lexorbis-bench $(BENCH_ARGS)

# A 100 MB sample through lexo: it must parse, whatever the time it takes.
stress: build
	$(BUILD_DIR)/lexorbis-workload 28500000 > $(BUILD_DIR)/stress-sample.txt
	$(BUILD_DIR)/lexo parse examples/arithmetic.lexo --rule expr $(BUILD_DIR)/stress-sample.txt --quiet --time
	rm -f $(BUILD_DIR)/stress-sample.txt

# Unit tests built with AddressSanitizer and UndefinedBehaviorSanitizer, and
# the libFuzzer targets, in a tree of their own (clang).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_TARGETS = fuzz_grammar fuzz_errors fuzz_sample fuzz_both

$(FUZZ_DIR)/build.ninja:
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DLEXORBIS_FUZZ=ON \
	  -DLEXORBIS_UI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo

sanitize: bootstrap $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR)
	cd $(FUZZ_DIR) && ctest --output-on-failure -j$$(nproc)

fuzz: bootstrap $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR)
	@bash scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
