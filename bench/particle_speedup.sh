#!/bin/sh
# Speedup tables of uniform, rejection and Metropolis sampling: the serial build against the OpenMP build at 1, 2, 4 and 8 threads,
# with the samplers' and the cells' generators under their locks and with streams per thread (the default).
# Usage: bench_particle_speedup [DIR] (the folder of bench_particle_serial and bench_particle_omp).
# On a shared machine one run says more about the neighbours than about the code: every build and thread count runs ROUNDS times
# (default 5), one after the other in each round, and the table gives the best rate of each.
dir=${1:-$(dirname "$0")}
rounds=${ROUNDS:-5}
rates() {
    # items_per_second of the locked and the per-thread-stream runs of benchmark $1, from the CSV lines.
    name=$1
    shift
    "$@" --benchmark_filter="$name" --benchmark_format=csv 2>/dev/null |
        awk -F, -v n="$name" 'index($0, "\"" n "/0/") == 1 { a = $7 } index($0, "\"" n "/1/") == 1 { b = $7 } END { if ( a != "" ) print a, b }'
}
best() {
    awk -v a="$1" -v b="$2" 'BEGIN { print ( b == "" || a + 0 > b + 0 ) ? a : b }'
}
table() {
    name=$1
    title=$2
    serial=
    for t in 1 2 4 8; do eval "locked_$t= streams_$t="; done
    round=0
    while [ "$round" -lt "$rounds" ]; do
        set -- $(rates "$name" "$dir/bench_particle_serial")
        [ -n "$1" ] || { echo "bench_particle_serial gave no result for $name" >&2; exit 1; }
        serial=$(best "$1" "$serial")
        for t in 1 2 4 8; do
            set -- $(OMP_NUM_THREADS=$t rates "$name" "$dir/bench_particle_omp")
            [ -n "$2" ] || { echo "bench_particle_omp gave no result for $name at $t threads" >&2; exit 1; }
            eval "locked_$t=\$(best \"\$1\" \"\$locked_$t\") streams_$t=\$(best \"\$2\" \"\$streams_$t\")"
        done
        round=$((round + 1))
    done
    printf '\n%s, 1,000,000 tetrahedra, particles per second (best of %d rounds)\n' "$title" "$rounds"
    printf '%-8s %7s %14s %8s %14s %8s\n' build threads locked speedup streams speedup
    printf '%-8s %7d %14.0f %8.2f %14s %8s\n' serial 1 "$serial" 1 - -
    for t in 1 2 4 8; do
        eval "l=\$locked_$t s=\$streams_$t"
        printf '%-8s %7d %14.0f %8.2f %14.0f %8.2f\n' openmp "$t" "$l" "$(awk -v a="$l" -v b="$serial" 'BEGIN { print a / b }')" \
            "$s" "$(awk -v a="$s" -v b="$serial" 'BEGIN { print a / b }')"
    done
}
table BM_UniformSampling "Uniform sampling"
table BM_RejectionSampling "Rejection sampling"
table BM_MetropolisSampling "Metropolis sampling"
