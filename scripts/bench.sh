#!/usr/bin/env bash
# Builds Release with the benchmarks and runs them; each prints the ratio of
# our time to the reference's for every case.  Arguments go to every
# benchmark program (e.g. --benchmark_filter=Convert).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$(vyx_root)
vyx_ensure_packages "${VYX_BUILD_PACKAGES[@]}" "${VYX_BENCH_PACKAGES[@]}"
build="$root/build-bench"
vyx_configure "$build" -DCMAKE_BUILD_TYPE=Release -DVYX_BUILD_BENCH=ON -DVYX_BUILD_TESTS=OFF
cmake --build "$build" -j "$(vyx_jobs)"
shopt -s nullglob
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "=== $(basename "$b")"
  "$b" "$@"
done
