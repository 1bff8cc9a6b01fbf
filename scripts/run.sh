#!/usr/bin/env bash
# make run: starts the test gateway with its demo accounts, its HTTP front
# and its demo web page on free loopback ports, points a device root at it
# and starts the client in the phone window. The gateway stops when the
# client ends.
#
#   scripts/run.sh BUILD_FOLDER
#
# The device root is ./run, kept between runs (delete it to start afresh). A
# fresh ./run starts at the login screen with the demo user filled in.
# ZINTU_FIRST_RUN=1 shows the first-run path instead, on a device root of its
# own (./run-first, emptied every time), and leaves ./run alone.
#
# The client reaches the gateway as "gateway.demo" (port 25 for TCP, port 80
# for the HTTP connection type) and the demo pages as "pages.demo"; the
# built-in host ("localhost") on ports 25 and 80 leads to the same gateway,
# so every choice of the connection-type wizard works.
set -euo pipefail
build=${1:?build folder}
root="$PWD/run"
first_run=0
if [ "${ZINTU_FIRST_RUN:-0}" = 1 ]; then
  first_run=1
  root="$PWD/run-first"
fi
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
"$gateway" --port 0 --http 0 --web 0 --demo --page-host pages.demo >"$log" 2>&1 &
gateway_pid=$!
cleanup() {
  kill "$gateway_pid" 2>/dev/null || true
  wait "$gateway_pid" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT INT TERM

# The gateway prints its ports once it listens.
port=""
http_port=""
web_port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^zintu-gateway listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$log" | head -n 1)
  http_port=$(sed -n 's/^HTTP mode on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$log" | head -n 1)
  web_port=$(sed -n 's/^pages on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$log" | head -n 1)
  [ -n "$port" ] && [ -n "$http_port" ] && [ -n "$web_port" ] && break
  if ! kill -0 "$gateway_pid" 2>/dev/null; then
    echo "The test gateway did not start:"
    cat "$log"
    exit 1
  fi
  sleep 0.1
done
if [ -z "$port" ] || [ -z "$http_port" ] || [ -z "$web_port" ]; then
  echo "The test gateway did not report its ports:"
  cat "$log"
  exit 1
fi

echo "Test gateway on 127.0.0.1:$port, HTTP front on :$http_port, pages on :$web_port (its log: $root/gateway.log)."
grep '^demo account:' "$log" || true

args=(--device-root "$root" --gateway "gateway.demo:25" --wifi
  --loopback "gateway.demo:25=$port" --loopback "gateway.demo:80=$http_port"
  --loopback "localhost:25=$port" --loopback "localhost:80=$http_port"
  --loopback "pages.demo:80=$web_port")
if [ "$first_run" = 1 ]; then
  rm -rf "$root"
elif [ ! -d "$root" ]; then
  args+=(--user demo)
fi
mkdir -p "$root"
# Keep the gateway's log with the device for a look afterwards.
tail -n +1 -f "$log" >"$root/gateway.log" 2>/dev/null &
tail_pid=$!
trap 'kill "$tail_pid" 2>/dev/null || true; cleanup' EXIT

echo "Keys: F1/F2 soft keys, arrows, Enter action, Escape Back, Ctrl+R rotate, Ctrl+K input panel."
# The client runs beside this script so that a stop sent to the script alone
# (a closed terminal, a kill from a tool) reaches it too: it ends in order,
# and the gateway and the log copy stop after it.
"$client" "${args[@]}" &
client_pid=$!
trap 'kill -TERM "$client_pid" 2>/dev/null || true' HUP INT TERM
# A trapped signal ends a wait early: wait again until the client is gone,
# then take its own exit status.
while kill -0 "$client_pid" 2>/dev/null; do
  wait "$client_pid" || true
done
status=0
wait "$client_pid" || status=$?
exit "$status"
