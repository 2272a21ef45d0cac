#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang into build-fuzz/ and runs
# them on corpora seeded from the generated seeds.
#   ./scripts/fuzz.sh [--time=SECONDS] [--jobs=N] [target ...]
# Each target runs SECONDS (default 60) with -max_total_time, -timeout=10 and
# -rss_limit_mb=2048 (a target's fuzz/<target>.options may give another
# "timeout=SECONDS"); one line per target tells runs, coverage and findings.
# Exits non-zero on a finding, naming the crash file: minimise it with
#   build-fuzz/fuzz/fuzz_<target> -minimize_crash=1 -runs=10000 <crash file>
# fix the parser and add the minimised input to fuzz/regressions/<target>/.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$(vyx_root)
cd "$root"

# Only this script needs them (clang's fuzzer and sanitizer runtimes).
VYX_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

seconds=60
parallel=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time=*) seconds=${1#*=} ;;
    --jobs=*) parallel=${1#*=} ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    -*) echo "unknown argument: $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done

vyx_ensure_packages "${VYX_BUILD_PACKAGES[@]}" "${VYX_FUZZ_PACKAGES[@]}"

build="$root/build-fuzz"
CC=clang-14 CXX=clang++-14 vyx_configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVYX_FUZZ=ON -DVYX_BUILD_TESTS=OFF -DVYX_SANITIZE=
cmake --build "$build" -j "$(vyx_jobs)" --target fuzz_all

if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/fuzz_*.cpp; do
    t=$(basename "$f" .cpp)
    targets+=("${t#fuzz_}")
  done
fi
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$t" ] || { echo "no such target: $t" >&2; exit 2; }
done

run="$build/run"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Each target has its own log block and mutexes (one target writes garbage
# into its block header).

# One target: corpus = generated seeds + regressions + what earlier runs kept.
fuzz_one() {
  local t=$1 dir="$run/$1"
  mkdir -p "$dir/corpus" "$dir/findings" "$dir/engineering" "$dir/programdata"
  chmod 0700 "$dir/engineering" "$dir/programdata"
  rm -rf "$dir/seeds"
  VYX_IPC_PREFIX="/vyxfuzz-$t" VYX_ENGINEERING_DIR="$dir/engineering" VYX_PROGRAMDATA="$dir/programdata" \
    "$build/fuzz/vyx_fuzz_seeds" "$dir/seeds" "$t" >/dev/null
  cp -f "$dir/seeds/$t"/* "$dir/corpus/" 2>/dev/null || true
  [ -d "$root/fuzz/regressions/$t" ] && cp -f "$root/fuzz/regressions/$t"/* "$dir/corpus/" 2>/dev/null || true
  local status=0 timeout=10
  if [ -f "$root/fuzz/$t.options" ]; then
    local given
    given=$(sed -n 's/^timeout=\([0-9][0-9]*\)$/\1/p' "$root/fuzz/$t.options" | tail -1)
    [ -n "$given" ] && timeout=$given
  fi
  (cd "$dir" && VYX_IPC_PREFIX="/vyxfuzz-$t" VYX_ENGINEERING_DIR="$dir/engineering" VYX_PROGRAMDATA="$dir/programdata" \
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$dir/findings/" "$dir/corpus" \
    >"$dir/log.txt" 2>&1) || status=$?
  local runs cov crash
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log.txt" | tail -1 | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "$dir/log.txt" | tail -1 | grep -o '[0-9]*' || true)
  # (A slow unit is written too, and is no finding: the time-out decides.)
  crash=$(grep -o "Test unit written to .*" "$dir/log.txt" | grep -v '/slow-unit-' | tail -1 | sed 's/Test unit written to //' || true)
  if [ $status -ne 0 ] || [ -n "$crash" ]; then
    printf '%-22s runs %-10s cov %-6s FINDING %s (log %s)\n' "$t" "${runs:-?}" "${cov:-?}" "${crash:-exit $status}" "$dir/log.txt"
    return 1
  fi
  printf '%-22s runs %-10s cov %-6s findings 0\n' "$t" "${runs:-?}" "${cov:-?}"
}

failed=0
pids=()
for t in "${targets[@]}"; do
  fuzz_one "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done

# The fuzzers' shared log block and mutexes, once no process uses them.
for f in /dev/shm/vyxfuzz*; do
  [ -e "$f" ] || continue
  fuser -s "$f" 2>/dev/null || rm -f "$f"
done
exit $failed
