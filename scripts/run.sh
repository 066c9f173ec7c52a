#!/usr/bin/env bash
# Installs what is missing, builds, and starts the installer of release 7.20.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_BENCH=OFF >/dev/null
cmake --build build/run -j"$(nproc)"

program=build/run/bin/tarvik_v720
if [ ! -x "$program" ]; then
  echo "run: built the runtime; the installer program is not part of this build yet" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY and WAYLAND_DISPLAY are unset); cannot show the installer window" >&2
  exit 1
fi
exec "$program" "$@"
