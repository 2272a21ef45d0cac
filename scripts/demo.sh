#!/usr/bin/env bash
# Builds the example C client (examples/vyx_demo.c) and runs it against the
# emulated bus: two instruments, one of each family, the Bexel one with the
# nominal calibration set, a tone 1 MHz above the demo's centre frequency and
# a weaker one 10 MHz below, and three tones at their levels for the 1 GHz
# trace around 2 GHz (1.7 GHz at -20 dBm, 2.0 GHz at -30 dBm, 2.4 GHz at
# -40 dBm).  Set VYX_EMULATOR to describe another bus (see docs/emulator.md);
# arguments go to the client.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
root=$(vyx_root)
vyx_ensure_packages "${VYX_BUILD_PACKAGES[@]}"
build="$root/build"
vyx_configure "$build" -DCMAKE_BUILD_TYPE=Release -DVYX_SANITIZE=
cmake --build "$build" -j "$(vyx_jobs)" --target vyx_demo VyxEmulator

export VYX_EMULATOR="${VYX_EMULATOR-bexel:B021234,model=VYXB03A,cal=nominal,tone=1501000000:8000,tone=1490000000:2000,tone=1700000000:-20dBm,tone=2000000000:-30dBm,tone=2400000000:-40dBm;orlin:O000777}"
# The emulated instrument's library sits in the build tree's platform folder.
export LD_LIBRARY_PATH="$build/platform/instrument${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
echo "== VYX_EMULATOR=\"$VYX_EMULATOR\""
exec "$build/examples/vyx_demo" "$@"
