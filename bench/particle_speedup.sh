#!/bin/sh
# Speedup table of uniform sampling: the serial build against the OpenMP build at 1, 2, 4 and 8 threads.
# Usage: particle_speedup.sh DIR (the folder holding bench_particle_serial and bench_particle_omp).
dir=${1:-$(dirname "$0")}
rate() {
    # items_per_second of the one benchmark, from the CSV line (the sampler's own lines are skipped).
    "$@" --benchmark_format=csv 2>/dev/null | awk -F, '/^"BM_UniformSampling/ { print $7 }'
}
serial=$(rate "$dir/bench_particle_serial")
[ -n "$serial" ] || { echo "bench_particle_serial gave no result" >&2; exit 1; }
printf '\nUniform sampling, 1,000,000 tetrahedra\n'
printf '%-10s %8s %16s %8s\n' build threads particles/s speedup
printf '%-10s %8d %16.0f %8.2f\n' serial 1 "$serial" 1
for t in 1 2 4 8; do
    r=$(OMP_NUM_THREADS=$t rate "$dir/bench_particle_omp")
    [ -n "$r" ] || { echo "bench_particle_omp gave no result at $t threads" >&2; exit 1; }
    printf '%-10s %8d %16.0f %8.2f\n' openmp "$t" "$r" "$(awk -v a="$r" -v b="$serial" 'BEGIN { print a / b }')"
done
