#!/usr/bin/env bash
# make run: starts the test gateway with its demo accounts on a free
# loopback port, points a device root at it and starts the client in the
# phone window. The gateway stops when the client ends.
#
#   scripts/run.sh BUILD_FOLDER
#
# The device root is ./run (kept between runs; delete it to start afresh).
# A fresh root starts at the login screen with the demo user filled in;
# ZINTU_FIRST_RUN=1 leaves the user out, so the first-run path shows.
set -euo pipefail
build=${1:?build folder}
root="$PWD/run"
client="$build/src/zintu"
gateway="$build/tools/gateway/zintu-gateway"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the phone window needs an X server or Wayland."
  echo "Run it under a virtual one:   xvfb-run -s '-screen 0 800x800x24' make run"
  echo "or from a desktop session (or ssh -X) where DISPLAY is set."
  exit 1
fi
for program in "$client" "$gateway"; do
  if [ ! -x "$program" ]; then
    echo "$program is not built yet; run 'make run' from the top of the tree."
    exit 1
  fi
done

log=$(mktemp -t zintu-gateway.XXXXXX)
"$gateway" --port 0 --demo >"$log" 2>&1 &
gateway_pid=$!
cleanup() {
  kill "$gateway_pid" 2>/dev/null || true
  wait "$gateway_pid" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT INT TERM

# The gateway prints its port once it listens.
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^zintu-gateway listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$log" | head -n 1)
  [ -n "$port" ] && break
  if ! kill -0 "$gateway_pid" 2>/dev/null; then
    echo "The test gateway did not start:"
    cat "$log"
    exit 1
  fi
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "The test gateway did not report its port:"
  cat "$log"
  exit 1
fi

echo "Test gateway on 127.0.0.1:$port (its log: $root/gateway.log)."
grep '^demo account:' "$log" || true

args=(--device-root "$root" --gateway "127.0.0.1:$port")
if [ ! -d "$root" ] && [ "${ZINTU_FIRST_RUN:-0}" != 1 ]; then
  args+=(--user demo)
fi
mkdir -p "$root"
# Keep the gateway's log with the device for a look afterwards.
tail -n +1 -f "$log" >"$root/gateway.log" 2>/dev/null &
tail_pid=$!
trap 'kill "$tail_pid" 2>/dev/null || true; cleanup' EXIT INT TERM

echo "Keys: F1/F2 soft keys, arrows, Enter action, Escape Back, Ctrl+R rotate."
status=0
"$client" "${args[@]}" || status=$?
exit "$status"
