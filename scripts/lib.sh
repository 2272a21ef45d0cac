# Shared by the project's scripts: the Debian packages the build needs and
# a step that installs only the missing ones.

# Build and test dependencies.
VYX_BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache psmisc
  libgtest-dev libgmock-dev
  libboost1.74-dev libboost-log1.74-dev libboost-thread1.74-dev
  libboost-system1.74-dev libboost-filesystem1.74-dev
  libboost-date-time1.74-dev libboost-random1.74-dev
  libzip-dev libfftw3-dev libusb-1.0-0-dev libtinyxml2-dev
  libasound2-dev
)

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

# Build jobs: VYX_JOBS when set, else one per processor.
vyx_jobs() { echo "${VYX_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# Configures a build folder: vyx_configure DIR [cmake args...]
vyx_configure() {
  local dir=$1; shift
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$(vyx_root)" -B "$dir" -G Ninja "${launcher[@]}" "$@"
}
