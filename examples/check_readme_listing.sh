#!/usr/bin/env bash
# Checks that the README's C listing (its first ```c block) is the example
# file as it is, so that the first client a newcomer reads is the one the
# tests build and run.
#   check_readme_listing.sh <first_client.c> <README.md>
set -euo pipefail
listing=$(awk '/^```c$/ && !seen { inside = 1; seen = 1; next }
               inside && /^```$/ { inside = 0; next }
               inside { print }' "$2")
if [ -z "$listing" ]; then
  echo "$2 holds no \`\`\`c listing" >&2
  exit 1
fi
if ! diff -u --label "$1" --label "$2 (listing)" "$1" <(printf '%s\n' "$listing") >&2; then
  echo "the listing in $2 differs from $1: copy the file into it" >&2
  exit 1
fi
