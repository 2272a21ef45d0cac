#!/usr/bin/env bash
# Tests check_merge_markers.sh on folders it makes itself (outside any git
# checkout, so the check reads every file): a conflict block, or one marker
# line left alone, fails it; Markdown underlines and look-alike lines do not.
# The marker lines are built at run time, so that this file holds none.
set -euo pipefail
check="$(dirname "$0")/check_merge_markers.sh"
open="$(printf '<%.0s' 1 2 3 4 5 6 7)"
middle="$(printf '=%.0s' 1 2 3 4 5 6 7)"
close="$(printf '>%.0s' 1 2 3 4 5 6 7)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
expect() {  # expect <pass|fail> <name> [<file text>]: without a text the folder is made already
  local dir="$work/$2"
  mkdir -p "$dir"
  [ $# -lt 3 ] || printf '%s' "$3" > "$dir/file.txt"
  if bash "$check" "$dir" >/dev/null 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$1" ]; then
    echo "$2: the check should $1, it did not" >&2
    status=1
  fi
}

expect fail conflict-block "a
$open HEAD
ours
$middle
theirs
$close main
b
"
expect fail opening-line-alone "text
$open HEAD
"
expect fail closing-line-alone "$close main
"
expect pass markdown-underline "Title
$middle
text
"
expect pass look-alikes " $open HEAD
${open}x
$middle=
$close
quoted \`$open HEAD\`
"
mkdir -p "$work/binary-file"
printf 'bin\000\n%s HEAD\n' "$open" > "$work/binary-file/data.bin"
expect pass binary-file
exit "$status"
