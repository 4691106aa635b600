#!/bin/sh
# Speedup tables of uniform, rejection and Metropolis sampling: the serial build against the OpenMP build at 1, 2, 4 and 8 threads,
# with the samplers' and the cells' generators under their locks and with streams per thread (the default).
# Usage: bench_particle_speedup [DIR] (the folder of bench_particle_serial and bench_particle_omp).
# On a shared machine one run says more about the neighbours than about the code: every build and thread count runs ROUNDS times
# (default 5), one after the other in each round. The table gives the best rate of each and, for the per-thread streams, the
# median. A best rate favours the serial build: one processor has lucky moments more often than eight at once. So each round also
# runs eight copies of the serial build at once, on as many processors as the eight threads: what this machine gives eight
# independent workers at that moment, beside which the eight threads are measured. The last line pairs each round's 8 threads with
# the serial run just before them.
dir=${1:-$(dirname "$0")}
rounds=${ROUNDS:-5}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
rates() {
    # items_per_second of the locked and the per-thread-stream runs of benchmark $1, from the CSV lines.
    name=$1
    shift
    "$@" --benchmark_filter="$name" --benchmark_format=csv 2>/dev/null |
        awk -F, -v n="$name" 'index($0, "\"" n "/0/") == 1 { a = $7 } index($0, "\"" n "/1/") == 1 { b = $7 } END { if ( a != "" ) print a, b }'
}
copies() {
    # The summed per-thread-stream rate of eight serial runs at once; empty when one gave no result.
    name=$1
    k=0
    while [ "$k" -lt 8 ]; do
        "$dir/bench_particle_serial" --benchmark_filter="$name/1" --benchmark_format=csv 2>/dev/null |
            awk -F, -v n="$name" 'index($0, "\"" n "/1/") == 1 { print $7 }' >"$work/copy$k" &
        k=$((k + 1))
    done
    wait
    cat "$work"/copy* | awk 'NF == 0 { bad = 1 } { s += $1; n++ } END { if ( !bad && n == 8 ) print s }'
    rm -f "$work"/copy*
}
best() {
    sort -g "$1" | tail -n 1
}
median() {
    sort -g "$1" | awk '{ v[NR] = $1 } END { print ( NR % 2 ) ? v[( NR + 1 ) / 2] : ( v[NR / 2] + v[NR / 2 + 1] ) / 2 }'
}
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}
table() {
    name=$1
    title=$2
    rm -f "$work"/rate_*
    round=0
    while [ "$round" -lt "$rounds" ]; do
        set -- $(rates "$name" "$dir/bench_particle_serial")
        [ -n "$1" ] || { echo "bench_particle_serial gave no result for $name" >&2; exit 1; }
        echo "$1" >>"$work/rate_serial"
        for t in 1 2 4 8; do
            set -- $(OMP_NUM_THREADS=$t rates "$name" "$dir/bench_particle_omp")
            [ -n "$2" ] || { echo "bench_particle_omp gave no result for $name at $t threads" >&2; exit 1; }
            echo "$1" >>"$work/rate_locked_$t"
            echo "$2" >>"$work/rate_streams_$t"
        done
        sum=$(copies "$name")
        [ -n "$sum" ] || { echo "eight serial runs at once gave no result for $name" >&2; exit 1; }
        echo "$sum" >>"$work/rate_copies"
        round=$((round + 1))
    done
    serial=$(best "$work/rate_serial")
    serial_median=$(median "$work/rate_serial")
    printf '\n%s, 1,000,000 tetrahedra, particles per second over %d rounds\n' "$title" "$rounds"
    printf '%-10s %7s %12s %8s %12s %8s %12s %8s\n' build threads "locked best" speedup "streams best" speedup median speedup
    printf '%-10s %7d %12.0f %8.2f %12s %8s %12.0f %8.2f\n' serial 1 "$serial" 1 - - "$serial_median" 1
    for t in 1 2 4 8; do
        l=$(best "$work/rate_locked_$t")
        s=$(best "$work/rate_streams_$t")
        m=$(median "$work/rate_streams_$t")
        printf '%-10s %7d %12.0f %8.2f %12.0f %8.2f %12.0f %8.2f\n' openmp "$t" "$l" "$(ratio "$l" "$serial")" \
            "$s" "$(ratio "$s" "$serial")" "$m" "$(ratio "$m" "$serial_median")"
    done
    c=$(best "$work/rate_copies")
    m=$(median "$work/rate_copies")
    printf '%-10s %7d %12s %8s %12.0f %8.2f %12.0f %8.2f\n' "serial x8" 8 - - "$c" "$(ratio "$c" "$serial")" "$m" \
        "$(ratio "$m" "$serial_median")"
    printf '8 threads against eight serial runs at once: %s (best), %s (median)\n' \
        "$(ratio "$(best "$work/rate_streams_8")" "$c")" "$(ratio "$(median "$work/rate_streams_8")" "$m")"
    paste "$work/rate_streams_8" "$work/rate_serial" | awk '{ printf "%s%.2f", ( NR > 1 ? " " : "" ), $1 / $2 }' >"$work/paired"
    awk '{ for ( i = 1; i <= NF; ++i ) print $i }' "$work/paired" >"$work/paired_list"
    printf '8 threads against the serial run of the same round: %s (median %s)\n' "$(cat "$work/paired")" \
        "$(median "$work/paired_list")"
}
table BM_UniformSampling "Uniform sampling"
table BM_RejectionSampling "Rejection sampling"
table BM_MetropolisSampling "Metropolis sampling"
