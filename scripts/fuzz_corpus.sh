#!/usr/bin/env bash
# Runs every libFuzzer target of a build folder once over the inputs kept
# for it in fuzz/corpus/<target>/ (its seeds) and fuzz/reproducers/<target>/
# (big inputs that once broke a reader): a regression run of the seeds and of
# every input that once broke a reader, not a search for new ones.
#   scripts/fuzz_corpus.sh BUILD
# Targets run side by side (FUZZ_JOBS, the number of processors by default).
# A target without a corpus folder fails the run: every target keeps at
# least one seed. The status is non-zero when any target failed; its output
# is printed.
set -euo pipefail
build=${1:?build folder}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${FUZZ_JOBS:-$(nproc)}

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}

targets=()
for t in "$build"/fuzz/fuzz_*; do [ -x "$t" ] && [ -f "$t" ] && targets+=("$t"); done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 1
fi

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

run_one() {
  local target=$1 name corpus reproducers
  name=$(basename "$target")
  corpus="$root/fuzz/corpus/$name"
  reproducers="$root/fuzz/reproducers/$name"
  if [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
    echo "== $name: FAILED, no inputs in fuzz/corpus/$name"
    touch "$logs/failed"
    return 0
  fi
  # Given files, libFuzzer runs each of them once and stops.
  local files=() folders=("$corpus")
  [ -d "$reproducers" ] && folders+=("$reproducers")
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "${folders[@]}" -type f -print0 | sort -z)
  if "$target" -timeout=30 -rss_limit_mb=4096 "${files[@]}" >"$logs/$name.log" 2>&1; then
    echo "== $name: ${#files[@]} inputs, clean"
  else
    echo "== $name: FAILED"
    cat "$logs/$name.log"
    touch "$logs/failed"
  fi
}

for target in "${targets[@]}"; do
  run_one "$target" &
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done
wait
[ ! -e "$logs/failed" ]
