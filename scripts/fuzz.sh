#!/usr/bin/env bash
# Runs each libFuzzer target in a build folder for a number of seconds.
set -euo pipefail
build=${1:?build folder}
seconds=${2:-60}
status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/corpus/$name"
  echo "== $name ($seconds s)"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  if ! "$target" -max_total_time="$seconds" -print_final_stats=1 "${args[@]}"; then
    status=1
  fi
done
exit $status
