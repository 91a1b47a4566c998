# Front door for people and CI: set-up, build, test, run.
BUILD_DIR ?= build
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build test run clean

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
	@echo "Lexorbis: the engine is built; the workbench window and the lexo tool come in later steps."

clean:
	rm -rf $(BUILD_DIR)
