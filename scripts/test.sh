#!/usr/bin/env bash
# Builds everything and runs every test.
#   ./scripts/test.sh                    Release build in build/
#   ./scripts/test.sh --sanitize=address ASan + UBSan build in build-address/
#   ./scripts/test.sh --sanitize=thread  TSan build in build-thread/
#   ./scripts/test.sh --soak             only the soak tests (label "soak"),
#                                        each VYX_SOAK_SECONDS long (600)
#   ./scripts/test.sh --arch=i686        32-bit build in build-i686/ (with
#                                        --sanitize=address: build-i686-address/)
#   --targets=a,b                        build only these targets (with their
#                                        dependencies), not everything
# Extra arguments after -- go to ctest (e.g. -- -R HostUtil).
# Every target also builds with clang (its libraries refuse statics destroyed
# at exit); that build is not part of this run, check it by hand with
#   cmake -S . -B build-clang -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
#         -DCMAKE_C_COMPILER=clang-14 && ninja -C build-clang
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$(vyx_root)
cd "$root"

sanitize=""
soak=0
arch=""
targets=""
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize=*) sanitize=${1#*=} ;;
    --soak) soak=1 ;;
    --arch=*) arch=${1#*=} ;;
    --targets=*) targets=${1#*=} ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done

vyx_ensure_packages "${VYX_BUILD_PACKAGES[@]}"

build="$root/build"
arch_args=()
case "$arch" in
  ""|x86_64) ;;
  i686)
    vyx_ensure_i386_arch
    vyx_ensure_packages "${VYX_I686_PACKAGES[@]}"
    case "$sanitize" in
      "") ;;
      address) vyx_ensure_packages "${VYX_I686_ASAN_PACKAGES[@]}" ;;
      *) echo "the i686 build runs with --sanitize=address only (the thread sanitizer has no 32-bit x86 runtime)" >&2; exit 2 ;;
    esac
    build="$root/build-i686"
    arch_args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686.cmake")
    ;;
  *) echo "unknown architecture: $arch (x86_64 or i686)" >&2; exit 2 ;;
esac

if [ -z "$sanitize" ]; then
  vyx_configure "$build" -DCMAKE_BUILD_TYPE=Release -DVYX_SANITIZE= "${arch_args[@]}"
else
  build="$build-$sanitize"
  # Line tables only (-g1): what the sanitizers' reports need, and a quarter off the
  # compile time of the heaviest test source.
  vyx_configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYX_SANITIZE="$sanitize" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "${arch_args[@]}"
fi
if [ -z "$targets" ]; then
  cmake --build "$build" -j "$(vyx_jobs)"
else
  IFS=, read -r -a target_list <<< "$targets"
  cmake --build "$build" -j "$(vyx_jobs)" --target "${target_list[@]}"
fi

rm -rf "$build/test-tmp"
mkdir -p "$build/test-tmp"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
# Test discovery runs the executables outside ctest's per-test environment:
# keep even that run away from a real session's named objects and folders,
# under a prefix of this build folder's own (as ctest gives each test, see
# VYX_TEST_IPC_PREFIX), apart from the tests of other checkouts and builds.
ipc_prefix="vyxtest-$(printf '%s' "$build" | md5sum | cut -c1-12)"
export VYX_IPC_PREFIX="/$ipc_prefix"
export VYX_ENGINEERING_DIR="$build/test-tmp/engineering"
export VYX_PROGRAMDATA="$build/test-tmp/programdata"
# This build's test objects left in /dev/shm by an earlier run that was
# killed are removed when no process has them open; so are this run's,
# afterwards.  Objects of other prefixes belong to other runs.
vyx_clean_test_objects() {
  local f
  for f in /dev/shm/"$ipc_prefix"*; do
    [ -e "$f" ] || continue
    fuser -s "$f" 2>/dev/null || rm -f "$f"
  done
}
vyx_clean_test_objects
# Soak tests carry the label "soak" and run only when asked for (--soak).
if [ "$soak" = 1 ]; then
  label=(-L soak)
else
  label=(-LE soak)
fi
status=0
ctest --test-dir "$build" -j "$(vyx_jobs)" --output-on-failure "${label[@]}" "${ctest_args[@]}" || status=$?
vyx_clean_test_objects
exit $status
