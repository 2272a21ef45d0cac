#!/usr/bin/env bash
# Installs the build tree into a fresh temporary prefix, then builds the tiny
# C client against what was installed, once through find_package(VYX_API)
# and once through pkg-config, and runs both; checks the udev rule too.
# The client is built with the toolchain of the build it belongs to, and the
# installed libraries must be ELF files of that build's word size.
#   check_install.sh BUILD_DIR C_COMPILER POINTER_BYTES [TOOLCHAIN_FILE]
set -euo pipefail
build=$1
cc=$2
pointer_bytes=$3
toolchain=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vyx-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix/usr" > "$prefix/install.log"
test -f "$prefix/usr/include/vyx/VYX_API.h"

# ELF class (byte 4 of the header): 1 for 32-bit, 2 for 64-bit files.
want_class=$([ "$pointer_bytes" = 4 ] && echo 1 || echo 2)
libs=$(find "$prefix/usr" -name 'lib*.so.*' -type f)
test -n "$libs"
for lib in $libs; do
  class=$(od -An -tu1 -j4 -N1 "$lib" | tr -d ' ')
  if [ "$class" != "$want_class" ]; then
    echo "$lib: ELF class $class, this build makes class $want_class" >&2
    exit 1
  fi
done
toolchain_args=()
[ -n "$toolchain" ] && toolchain_args=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")

# find_package: a separate CMake project that knows nothing of the source tree.
cmake -S "$here" -B "$prefix/client-cmake" -G Ninja -DCMAKE_C_COMPILER="$cc" "${toolchain_args[@]}" \
      -DCMAKE_PREFIX_PATH="$prefix/usr" -DCMAKE_BUILD_TYPE=Release > "$prefix/client-cmake.log"
cmake --build "$prefix/client-cmake" > "$prefix/client-cmake-build.log"
"$prefix/client-cmake/client"
test "$(od -An -tu1 -j4 -N1 "$prefix/client-cmake/client" | tr -d ' ')" = "$want_class"

# pkg-config: the flags alone, and the library folder as the run path.
pcdir=$(dirname "$(find "$prefix/usr" -name VYX_API.pc | head -n 1)")
export PKG_CONFIG_PATH="$pcdir"
libdir=$(pkg-config --variable=libdir VYX_API)
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic "$here/client.c" $(pkg-config --cflags --libs VYX_API) \
      -Wl,-rpath,"$libdir" -o "$prefix/client-pc"
test "$(od -An -tu1 -j4 -N1 "$prefix/client-pc" | tr -d ' ')" = "$want_class"
"$prefix/client-pc"
test "$(od -An -tu1 -j4 -N1 "$prefix/client-pc" | tr -d ' ')" = "$want_class"

# The udev rule: both instrument identities, seat access with the group
# fallback, and never a world-writable node.
rules="$prefix/usr/lib/udev/rules.d/70-vyx-instruments.rules"
test -f "$rules"
grep -q 'ATTR{idProduct}=="6b0e"' "$rules"
grep -q 'ATTR{idProduct}=="6b0f"' "$rules"
test "$(grep -c 'TAG+="uaccess"' "$rules")" -eq 2
test "$(grep -c 'GROUP="plugdev"' "$rules")" -eq 2
if grep -q '0666' "$rules"; then echo "world-writable mode in $rules" >&2; exit 1; fi
echo "installed package: find_package and pkg-config clients ran"
