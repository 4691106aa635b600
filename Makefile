# The README's commands. `make test` sets up a fresh machine and runs every test, plain and sanitized.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: all deps configure build run test test-plain test-asan bench clean fuzz fuzz-build fuzz-smoke

all: build

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Batch mode on the sample data set of data/: one particle file set per time step in $(BUILD)/run,
# then where each step's set went and how many particles it holds.
RUN_DIR = $(BUILD)/run
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target glim_server
	@rm -rf $(RUN_DIR) && mkdir -p $(RUN_DIR)
	@$(BUILD)/server/app/glim_server -B -pa data/sample/sample.param -pout $(RUN_DIR)/sample \
		> $(RUN_DIR)/glim_server.log 2>&1 || { cat $(RUN_DIR)/glim_server.log; exit 1; }
	@echo "Batch run of data/sample/sample.gvi (log: $(RUN_DIR)/glim_server.log):"
	@for f in $(RUN_DIR)/sample_*_0000001_0000001.qivml; do \
		echo "  step $$(basename $$f | cut -d_ -f2 | sed "s/^0*\(.\)/\1/"): $$(sed -n 's/.*nvertices="\([0-9]*\)".*/\1/p' $$f) particles in $$f"; \
	done

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Sanitized tests: no benchmarks, same tests.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIM_SANITIZE=ON -DGLIM_BUILD_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

test: test-plain test-asan

# Every benchmark program, then the samplers' speedup tables (serial against OpenMP).
bench: build
	@for b in $(BUILD)/bench/bench_*; do \
		case "$$b" in *bench_particle_*) continue;; esac; [ -x "$$b" ] && "$$b"; done
	$(BUILD)/bench/bench_particle_speedup $(BUILD)/bench

# The fuzz set: a separate clang build of the fuzz targets and the libraries they need, instrumented
# for libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer. `make fuzz` runs every target for
# FUZZ_SECONDS (FUZZ_TARGETS="a b" picks some); `make fuzz-smoke` is the short fixed run of CI.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_RUNS ?= 20000
FUZZ_TARGETS ?=

fuzz-build:
	./scripts/install-clang.sh
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIM_FUZZ=ON \
		-DGLIM_BUILD_TESTS=OFF -DGLIM_BUILD_BENCH=OFF -DGLIM_WITH_VTK=OFF -DGLIM_WITH_OPENMP=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all

fuzz: fuzz-build
	FUZZ_OPTIONS="-max_total_time=$(FUZZ_SECONDS)" ./fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_TARGETS)

# Every seed and regression input, then a fixed number of mutations from a fixed seed.
fuzz-smoke: fuzz-build
	FUZZ_OPTIONS="-seed=1 -runs=$(FUZZ_SMOKE_RUNS)" ./fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
