#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds, all at once (one core each),
# then prints how long each ran and what it found.
#   tests/fuzz/run-fuzzers.sh SECONDS [BUILD_DIR]   (default BUILD_DIR: build-fuzz)
# Configure the build with: CC=clang CXX=clang++ cmake -S . -B build-fuzz -DREKOVO_FUZZ=ON
# New inputs go to BUILD_DIR/fuzz-corpus/<target>, findings to BUILD_DIR/fuzz-findings/.
set -euo pipefail
seconds=${1:?usage: run-fuzzers.sh SECONDS [BUILD_DIR]}
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${2:-$root/build-fuzz}" && pwd)"
cmake --build "$build" -j "$(nproc)" >/dev/null
mkdir -p "$build/fuzz-logs" "$build/fuzz-findings"
targets=()
for seeds in "$root"/tests/fuzz/corpus/*/; do
  target=$(basename "$seeds")
  targets+=("$target")
  mkdir -p "$build/fuzz-corpus/$target" "$build/fuzz-findings/$target"
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$target/" \
    "$build/fuzz-corpus/$target" "$seeds" >"$build/fuzz-logs/$target.log" 2>&1 &
done
status=0
wait || status=1
printf '%-24s %8s %12s %8s\n' target seconds runs findings
for target in "${targets[@]}"; do
  log="$build/fuzz-logs/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  time=$(sed -n 's/^stat::.*Done [0-9]* runs in \([0-9]*\).*/\1/p; s/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  findings=$(find "$build/fuzz-findings/$target" -type f | wc -l)
  printf '%-24s %8s %12s %8s\n' "$target" "${time:-?}" "${runs:-?}" "$findings"
  [ "$findings" -eq 0 ] || status=1
done
exit $status
