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
# The library opens its log objects when it is loaded, before a benchmark's
# own set-up can choose their names: this run's prefix keeps them off the
# machine-wide objects, which another program may hold.
run_prefix="vyxbenchrun.$$"
trap 'rm -f /dev/shm/"$run_prefix".*' EXIT
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "=== $(basename "$b")"
  VYX_IPC_PREFIX="/$run_prefix" "$b" "$@"
done
