#!/bin/sh
# Runs fuzz targets of a fuzz build: fuzz/run.sh BUILD [TARGET...] (all targets when none is named).
# FUZZ_OPTIONS holds the libFuzzer options of the run (for example -max_total_time=60).
# New inputs and crash files go to BUILD/fuzz-work/<target>/; the corpus under version control is
# only read. Exits non-zero when a target fails.
set -u
build=$(cd "$1" && pwd) || exit 2
shift
src=$(cd "$(dirname "$0")" && pwd)
list="$build/fuzz/targets.txt"
targets="$*"
[ -z "$targets" ] && targets=$(cut -d' ' -f1 "$list")
status=0
for t in $targets; do
  entry=$(grep "^$t " "$list") || { echo "unknown fuzz target $t"; status=1; continue; }
  dict=$(echo "$entry" | cut -d' ' -f2)
  work="$build/fuzz-work/$t"
  mkdir -p "$work/corpus"
  # Scratch files in memory when the machine has /dev/shm; removed even after a crash.
  tmp=$(mktemp -d "${FUZZ_TMP:-/dev/shm}/glim-fuzz-run.XXXXXX" 2>/dev/null || mktemp -d)
  set -- -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -close_fd_mask=2 -print_final_stats=1 \
    "-artifact_prefix=$work/"
  [ "$dict" != "-" ] && set -- "$@" "-dict=$src/dict/$dict"
  set -- "$@" "$work/corpus" "$src/corpus/$t"
  [ -d "$src/regressions/$t" ] && set -- "$@" "$src/regressions/$t"
  echo "== fuzz_$t ${FUZZ_OPTIONS:-}"
  # shellcheck disable=SC2086
  # Few descriptors: a reader that leaks one per input soon fails the harness's own writes.
  ( ulimit -n 64 && TMPDIR="$tmp" exec "$build/fuzz/fuzz_$t" ${FUZZ_OPTIONS:-} "$@" ) >"$work/log" 2>&1
  code=$?
  rm -rf "$tmp"
  if [ $code -ne 0 ]; then
    tail -n 60 "$work/log"
    echo "fuzz_$t FAILED: log and crash input in $work/"
    status=1
  else
    grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)" "$work/log" || true
    grep -E "cov: [0-9]+" "$work/log" | tail -n 1
  fi
done
exit $status
