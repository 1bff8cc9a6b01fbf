#!/bin/sh
# Runs the whole benchmark suite (`make bench`) several times in a row, by
# default three, and keeps each run's table: build/bench/runs/<time>-<n>.txt,
# with the machine's load before and after beside it. At the end it prints
# every goal that any run missed, with its run, so three quiet runs are one
# command: scripts/bench_runs.sh [runs]
set -eu
runs=${1:-3}
cd "$(dirname "$0")/.."
out=build/bench/runs
mkdir -p "$out"
stamp=$(date -u +%Y%m%dT%H%M%SZ)
i=1
while [ "$i" -le "$runs" ]; do
  file="$out/$stamp-$i.txt"
  echo "==== run $i of $runs: load before: $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$file"
  make bench > "$file.log" 2>&1 || echo "make bench failed: see $file.log" | tee -a "$file"
  sed -n '/^==== All ratio tables/,$p' "$file.log" >> "$file"
  echo "==== load after: $(cut -d' ' -f1-3 /proc/loadavg)" >> "$file"
  echo "run $i: $(grep -c 'NOT MET' "$file" || true) row(s) not met ($file)"
  i=$((i + 1))
done
echo "==== Rows not met, by run"
grep -H 'NOT MET' "$out/$stamp"-*.txt || echo "none"
