#!/bin/sh
# Speedup table of uniform sampling: the serial build against the OpenMP build at 1, 2, 4 and 8 threads,
# with the samplers' generator under its one lock and with a stream per thread.
# Usage: bench_particle_speedup [DIR] (the folder of bench_particle_serial and bench_particle_omp).
dir=${1:-$(dirname "$0")}
rates() {
    # items_per_second of the locked and the per-thread-stream runs, from the CSV lines.
    "$@" --benchmark_filter=BM_UniformSampling --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"BM_UniformSampling\/0\// { a = $7 } /^"BM_UniformSampling\/1\// { b = $7 } END { if ( a != "" ) print a, b }'
}
set -- $(rates "$dir/bench_particle_serial")
serial=$1
[ -n "$serial" ] || { echo "bench_particle_serial gave no result" >&2; exit 1; }
printf '\nUniform sampling, 1,000,000 tetrahedra, particles per second\n'
printf '%-8s %7s %14s %8s %14s %8s\n' build threads locked speedup streams speedup
printf '%-8s %7d %14.0f %8.2f %14s %8s\n' serial 1 "$serial" 1 - -
for t in 1 2 4 8; do
    set -- $(OMP_NUM_THREADS=$t rates "$dir/bench_particle_omp")
    [ -n "$2" ] || { echo "bench_particle_omp gave no result at $t threads" >&2; exit 1; }
    printf '%-8s %7d %14.0f %8.2f %14.0f %8.2f\n' openmp "$t" "$1" "$(awk -v a="$1" -v b="$serial" 'BEGIN { print a / b }')" \
        "$2" "$(awk -v a="$2" -v b="$serial" 'BEGIN { print a / b }')"
done
