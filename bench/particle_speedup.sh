#!/bin/sh
# Speedup tables of uniform and Metropolis sampling: the serial build against the OpenMP build at 1, 2,
# 4 and 8 threads.
# Usage: particle_speedup.sh DIR (the folder holding bench_particle_serial and bench_particle_omp).
dir=${1:-$(dirname "$0")}
rate() {
    # items_per_second of one benchmark, from its CSV line (the sampler's own lines are skipped).
    name=$1
    shift
    "$@" --benchmark_filter="^$name\$" --benchmark_format=csv 2>/dev/null | awk -F, -v n="\"$name" 'index($0, n) == 1 { print $7 }'
}
table() {
    name=$1
    title=$2
    serial=$(rate "$name" "$dir/bench_particle_serial")
    [ -n "$serial" ] || { echo "bench_particle_serial gave no result for $name" >&2; exit 1; }
    printf '\n%s, 1,000,000 tetrahedra\n' "$title"
    printf '%-10s %8s %16s %8s\n' build threads particles/s speedup
    printf '%-10s %8d %16.0f %8.2f\n' serial 1 "$serial" 1
    for t in 1 2 4 8; do
        r=$(OMP_NUM_THREADS=$t rate "$name" "$dir/bench_particle_omp")
        [ -n "$r" ] || { echo "bench_particle_omp gave no result for $name at $t threads" >&2; exit 1; }
        printf '%-10s %8d %16.0f %8.2f\n' openmp "$t" "$r" "$(awk -v a="$r" -v b="$serial" 'BEGIN { print a / b }')"
    done
}
table BM_UniformSampling "Uniform sampling"
table BM_MetropolisSampling "Metropolis sampling"
