# Front door for people and CI: set-up, build, test, run.
BUILD_DIR ?= build
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build test run bench clean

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

run: build
	@echo "Lexorbis: the workbench window comes in a later step; until then, lexo on the arithmetic example."
	@echo "\$$ lexo check examples/arithmetic.lexo"
	@$(BUILD_DIR)/lexo check examples/arithmetic.lexo && echo "(no definition errors)"
	@echo "\$$ lexo parse examples/arithmetic.lexo --rule expr examples/arithmetic.txt   # $$(cat examples/arithmetic.txt)"
	@$(BUILD_DIR)/lexo parse examples/arithmetic.lexo --rule expr examples/arithmetic.txt

bench: build
	$(BUILD_DIR)/lexorbis-bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD_DIR)
