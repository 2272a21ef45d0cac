# Shared by the project's scripts: the Debian packages the build needs and
# a step that installs only the missing ones.

# Build and test dependencies.
VYX_BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache lld psmisc
  libgtest-dev libgmock-dev
  libboost1.74-dev libboost-log1.74-dev libboost-thread1.74-dev
  libboost-system1.74-dev libboost-filesystem1.74-dev
  libboost-date-time1.74-dev libboost-random1.74-dev
  libzip-dev libfftw3-dev libusb-1.0-0-dev libtinyxml2-dev
  libasound2-dev
)

# The 32-bit (i686) build: the cross compiler of the same GCC release and the
# i386 multiarch development packages.  Installing them brings the amd64
# libraries they share (libc6, libssl3, the Kerberos libraries, libudev1) to
# the same versions, so this step allows those upgrades.  Boost stays
# header-only in that build: its compiled libraries are not multi-arch.
VYX_I686_PACKAGES=(
  g++-i686-linux-gnu
  libfftw3-dev:i386 libtinyxml2-dev:i386 libzip-dev:i386
  libusb-1.0-0-dev:i386 libgtest-dev:i386 libgmock-dev:i386
  libasound2-dev:i386
)
# The sanitizer runtimes the 32-bit address-sanitizer build's programs load.
VYX_I686_ASAN_PACKAGES=(libasan8:i386 libubsan1:i386)

# Benchmark-only references, never linked into the libraries.
VYX_BENCH_PACKAGES=(libbenchmark-dev libvolk2-dev libliquid-dev libspdlog-dev)

vyx_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

# Installs the packages that are not installed yet (apt-get update once).
vyx_ensure_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Enables the i386 architecture once (the next install step updates the
# package lists, as a missing package makes it do).
vyx_ensure_i386_arch() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "adding the i386 architecture"
  "${sudo[@]}" dpkg --add-architecture i386
}

# Build jobs: VYX_JOBS when set, else one per processor.
vyx_jobs() { echo "${VYX_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# Configures a build folder: vyx_configure DIR [cmake args...]
# With ccache every compile goes through it with the settings the build
# needs, whoever starts the build: paths relative to the checkout (so that
# clones in other folders share the cache) and the sloppiness that lets it
# cache the files compiled against precompiled headers.
vyx_configure() {
  local dir=$1; shift
  local launcher=()
  if command -v ccache >/dev/null; then
    local cc="${CMAKE_COMMAND:-cmake};-E;env;CCACHE_BASEDIR=$(vyx_root);CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER="$cc" -DCMAKE_CXX_COMPILER_LAUNCHER="$cc")
  fi
  cmake -S "$(vyx_root)" -B "$dir" -G Ninja "${launcher[@]}" "$@"
}
