#!/usr/bin/env bash
# Installs what is missing, builds the installer of release 7.20 and starts it on
# the user's display.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY and WAYLAND_DISPLAY are unset); cannot show the installer window" >&2
  exit 1
fi

scripts/deps.sh
# No -Werror here: a user's newer compiler may warn where ours does not
# (scripts/test.sh keeps it).
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_WERROR=OFF -DTARVIK_BENCH=OFF >/dev/null
cmake --build build/run -j"$(nproc)" --target tarvik_v720
exec build/run/bin/tarvik_v720 "$@"
