#!/usr/bin/env bash
# Fails when a file of the repository holds a line of an unresolved merge:
# a line that starts with seven '<' or seven '>' and a blank, and a line of
# exactly seven '=' between such a pair.  A line of '=' alone elsewhere (a
# Markdown underline, test data) is no marker.  The files are the ones git
# tracks when the folder is a git checkout, else every file below it; binary
# files are skipped.
#   check_merge_markers.sh <folder>
set -euo pipefail
root=${1:?usage: check_merge_markers.sh <folder>}
cd "$root"

list_files() {
  if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z
  else
    find . -path ./.git -prune -o -type f -print0
  fi
}

found=0
while IFS= read -r -d '' file; do
  # A tracked file deleted in the working tree, or a link to nowhere, holds nothing.
  [ -f "$file" ] || continue
  # grep -I: only text files; the pattern finds the candidates quickly.
  grep -Iq -e '^<<<<<<< ' -e '^>>>>>>> ' -e '^=======$' "$file" 2>/dev/null || continue
  if ! awk -v file="$file" '
      /^<<<<<<< / { print file ":" FNR ": " $0; inside = 1; bad = 1; next }
      /^>>>>>>> / { print file ":" FNR ": " $0; inside = 0; bad = 1; next }
      inside && /^=======$/ { print file ":" FNR ": " $0; next }
      END { exit bad }' "$file"; then
    found=1
  fi
done < <(list_files)

if [ "$found" -ne 0 ]; then
  echo "unresolved merge-conflict markers above: resolve them" >&2
  exit 1
fi
