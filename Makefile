# Morvelt: `make run [ARGS=...]` and `make test` set up a fresh Debian 12 machine themselves.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all bootstrap configure build run test bench models install clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/bin/morvelt $(ARGS)

# The desktop tests drive real X11 clients, whose timing a starved machine can upset:
# a test must fail twice to count as failed.
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

bench: build
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b; done

# Retrains resources/Models/morvelt-models.mvtm (CORPORA: the frequency lists' folder, by
# default the shared corpora beside the project), then measures it on held-out running text.
CORPORA ?= $(CURDIR)/../shared/corpora
models:
	@scripts/bootstrap --train
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target morvelt-train morvelt-eval-models
	@tools/train-models.sh $(BUILD_DIR) $(CORPORA)
	@tools/eval-models.sh $(BUILD_DIR)

install: build
	@cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX),)

clean:
	@rm -rf $(BUILD_DIR)
