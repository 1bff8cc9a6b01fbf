#!/bin/sh
# Checks that every C++ source is as clang-format (.clang-format) makes it.
#
#     scripts/check_format.sh [ROOT]
#
# src/res/bitmaps.cpp is left out: scripts/make_art.py writes it, and a test
# holds it to exactly that. Exits non-zero and names each file that differs;
# `clang-format -i FILE` mends one. CLANG_FORMAT names the program
# (clang-format by default); when it is not installed the check fails, so a
# machine without it never reports unformatted sources as formatted.
set -eu
root=${1:-$(dirname "$0")/..}
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "$clang_format is not installed (Debian: apt-get install clang-format); cannot check the format" >&2
  exit 1
fi
cd "$root"
find src platform tests tools bench fuzz \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) \
     ! -path src/res/bitmaps.cpp ! -path '*/data/*' -print0 |
  xargs -0 -P "$(nproc)" -n 40 "$clang_format" --style=file --dry-run -Werror
echo "sources are formatted"
