#!/usr/bin/env bash
# Runs each libFuzzer target in a build folder for a number of seconds.
#   scripts/fuzz.sh BUILD [SECONDS] [TARGET...]
# FUZZ_JOBS (default 1) targets run side by side. Found crashes go to
# BUILD/findings/<target>/; the status is non-zero when any target failed.
set -euo pipefail
build=${1:?build folder}
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : $# ))
jobs=${FUZZ_JOBS:-1}

# Longest input per target, suited to what the reader takes: long enough to
# reach its own limits where an input can (the packet limit of 153600 bytes
# plus the gateway's fields, the 2,048 emoticon codes, a key path 512 names
# deep, a picture's header and first rows), short enough that each run stays
# quick. Seeds (fuzz/corpus/) longer than that are cut to it here; big
# reproducers are no seeds at all (fuzz/reproducers/: every input grown from
# one would be as big) and the test suite replays them whole (FuzzCorpus.*).
max_len() {
  case "$1" in
    # Pages: the parser's run of bare '<' and the layout's bound of shown
    # windows are reached within these; the cut at 2 MiB, the element bound
    # and full megabyte pages are tests of their own (tests/pages).
    fuzz_page_parser) echo 65536 ;;
    fuzz_page_layout) echo 2048 ;;
    fuzz_packet|fuzz_stream|fuzz_dispatcher) echo 200000 ;;
    fuzz_image|fuzz_gif_to_bmp) echo 131072 ;;
    fuzz_registry_file|fuzz_registry_load) echo 65536 ;;
    fuzz_http_reply) echo 40000 ;;
    fuzz_address) echo 16384 ;;
    fuzz_emoticons|fuzz_chat_layout) echo 8192 ;;
    *) echo 70000 ;;
  esac
}

# UBSan and ASan stop at their first report; leaks are reported too. An
# input may take at most 3 s and no single allocation may reach 256 MB:
# the client's bounds for any input it can receive. The whole run may
# hold 1 GB, since ASan keeps up to 256 MB of freed blocks in quarantine
# across inputs whatever each input used (a fast target frees that much
# within a second).
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}

run_one() {
  local target=$1 name corpus seeds findings
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  seeds="fuzz/corpus/$name"
  local args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  if "$target" -max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=3 -rss_limit_mb=1024 -malloc_limit_mb=256 \
      -artifact_prefix="$findings/" -print_final_stats=1 "${args[@]}" >"$build/findings/$name.log" 2>&1; then
    echo "== $name: clean for $seconds s"
  else
    echo "== $name: FAILED (see $build/findings/$name.log and $findings/)"
    echo "$name" >>"$build/findings/failed"
  fi
}

targets=()
if [ $# -gt 0 ]; then
  for t in "$@"; do targets+=("$build/fuzz/$t"); done
else
  for t in "$build"/fuzz/fuzz_*; do [ -x "$t" ] && targets+=("$t"); done
fi

mkdir -p "$build/findings"
rm -f "$build/findings/failed"
for target in "${targets[@]}"; do
  run_one "$target" &
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done
wait
[ ! -s "$build/findings/failed" ]
