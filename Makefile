# The README's commands. `make test` sets up a fresh machine and runs every test, plain and sanitized.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: all deps configure build test test-plain test-asan bench clean

all: build

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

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

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
