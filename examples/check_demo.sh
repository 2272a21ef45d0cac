#!/usr/bin/env bash
# Runs the demo client against the emulated bus of scripts/demo.sh and checks
# that it connects without fakes, prints the instrument's identity and
# frequency range, tunes it, and finds the emulated tone in the IQ block and
# in the spectrum trace.
#   check_demo.sh <vyx_demo> <folder of libVyxEmulator>
set -euo pipefail
demo=$1
export LD_LIBRARY_PATH="$2${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export VYX_EMULATOR="bexel:B021234,model=VYXB03A,tone=1501000000:8000,tone=1490000000:2000;orlin:O000777"
out=$("$demo")
status=0
for want in 'DEVICE_Connect +0 "No Error"' \
            'instrument: VYXB03A, serial number B021234' \
            'centre frequency range: 9.000 kHz to 7.500 GHz' \
            'tuned to 1500.000000 MHz' \
            'strongest at 1501.000000 MHz' \
            'peak 1: 1501.000000 MHz'; do
  if ! grep -Eq "$want" <<<"$out"; then
    echo "missing: $want" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || printf '%s\n' "$out" >&2
exit "$status"
