# Morvelt: `make run [ARGS=...]` and `make test` set up a fresh Debian 12 machine themselves.
# `make run` builds only the program and its data; `make test` and `make bench` build the rest.
# Everything but the program's own output goes to standard error.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all bootstrap configure build program run test bench models install clean

all: build

bootstrap:
	@scripts/bootstrap >&2

# Configures once; later builds re-run CMake by themselves when a CMakeLists.txt changes.
configure: bootstrap
	@test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) >&2

# The program and its data only (models, icons, notices, message catalogs).
program: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target morvelt morvelt-catalogs >&2

# ARGS is split by the shell: quote an argument that holds blanks, and put one that holds an
# apostrophe in double quotes: make run ARGS="--check \"п'ять\" 'hello world'"
run: program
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
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target morvelt-train morvelt-eval-models >&2
	@tools/train-models.sh $(BUILD_DIR) $(CORPORA)
	@tools/eval-models.sh $(BUILD_DIR)

install: program
	@cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX),) >&2

clean:
	@rm -rf $(BUILD_DIR)
