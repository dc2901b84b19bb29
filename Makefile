# Morvelt: `make run [ARGS=...]` and `make test` set up a fresh Debian 12 machine themselves.
# `make run` builds only the program and its data; `make test` and `make bench` build the rest.
# Everything but the program's own output goes to standard error.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all bootstrap configure build program run test fuzz-check bench models fuzz install clean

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
# a test must fail twice to count as failed. The build compiles each fuzz target with clang as
# well, linked with libFuzzer's driver, and the suite replays every corpus through both builds
# of its target (label "fuzz").
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

# Only the fuzz targets (the regular ones and clang's) and the replay of their corpora.
fuzz-check: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target fuzz_all >&2
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L fuzz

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

# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in their
# own build folder and runs each for FUZZ_SECONDS, FUZZ_JOBS at a time (FUZZ_TARGETS: only
# these); a crash, a 5 s time-out or a 2 GB out-of-memory fails it (see scripts/fuzz).
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz:
	@scripts/bootstrap --fuzz >&2
	@cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVELT_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >&2
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_all >&2
	@FUZZ_SECONDS=$(FUZZ_SECONDS) $(if $(FUZZ_JOBS),FUZZ_JOBS=$(FUZZ_JOBS)) scripts/fuzz $(FUZZ_BUILD_DIR) $(FUZZ_TARGETS)

install: program
	@cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX),) >&2

clean:
	@rm -rf $(BUILD_DIR)
