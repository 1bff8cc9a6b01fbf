#!/bin/sh
# Checks that every C++ source is as clang-format (.clang-format) makes it.
#
#     scripts/check_format.sh [ROOT]
#
# src/res/bitmaps.cpp is left out: scripts/make_art.py writes it, and a test
# holds it to exactly that. Exits non-zero and names each file that differs;
# `clang-format -i FILE` mends one.
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"
find src platform tests tools bench fuzz \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) \
     ! -path src/res/bitmaps.cpp ! -path '*/data/*' -print0 |
  xargs -0 -P "$(nproc)" -n 40 clang-format --style=file --dry-run -Werror
echo "sources are formatted"
