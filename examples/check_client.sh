#!/usr/bin/env bash
# Runs an example client against the emulated bus and checks that every
# expected line shows in what it prints (extended regular expressions, as
# grep -E reads them); on a miss it names the line and prints the output.
#   check_client.sh <client> <folder of libVyxEmulator> <VYX_EMULATOR description> <pattern>...
set -euo pipefail
client=$1
export LD_LIBRARY_PATH="$2${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export VYX_EMULATOR=$3
shift 3
# Shared objects of this run's own, so that no other test process on the machine holds
# the USB capture mutex or the log while the client runs; removed at the end.
ipc_prefix="vyxexample.$$"
export VYX_IPC_PREFIX="/$ipc_prefix"
trap 'rm -f /dev/shm/"$ipc_prefix".*' EXIT
out=$("$client")
status=0
for want in "$@"; do
  if ! grep -Eq "$want" <<<"$out"; then
    echo "missing: $want" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || printf '%s\n' "$out" >&2
exit "$status"
