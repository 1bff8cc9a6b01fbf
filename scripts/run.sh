#!/usr/bin/env bash
# Starts the test gateway with demo data and the client in a phone window.
set -euo pipefail
build=${1:?build folder}
root="$PWD/run"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the phone window needs an X server or Wayland."
  echo "Run it under a virtual one with: xvfb-run -s '-screen 0 800x800x24' make run"
  exit 1
fi
if [ ! -x "$build/src/zintu" ]; then
  echo "The client is not built yet in $build."
  exit 1
fi
exec "$build/src/zintu" --device-root "$root"
