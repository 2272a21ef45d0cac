#!/usr/bin/env bash
# Runs ExitWithRunActive for one kind of run on the emulated bus and checks
# that the process, leaving with the run active, ends by itself with status 0
# and without a sanitizer report.
#   check_exit.sh <ExitWithRunActive> <folder of libVyxEmulator> <kind> <scratch folder>
set -uo pipefail
program=$1
kind=$3
scratch=$4
export LD_LIBRARY_PATH="$2${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export VYX_EMULATOR="bexel:B021234,model=VYXB03A,tone=1501000000:8000"
rm -rf "$scratch"
mkdir -p "$scratch/files"
# A process that hangs in its exit is stopped after a generous wait.
timeout -k 10 280 "$program" "$kind" "$scratch/files" >"$scratch/out.txt" 2>"$scratch/err.txt"
status=$?
fail=0
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "$kind: the process did not end by itself" >&2
  fail=1
elif [ "$status" -ne 0 ]; then
  echo "$kind: exit status $status" >&2
  fail=1
fi
if grep -Eq 'Sanitizer|runtime error:' "$scratch/err.txt"; then
  echo "$kind: sanitizer report" >&2
  fail=1
fi
[ "$fail" -eq 0 ] || cat "$scratch/out.txt" "$scratch/err.txt" >&2
exit "$fail"
