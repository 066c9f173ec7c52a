#!/usr/bin/env bash
# Builds the grab tool and writes the README's pictures of both releases' main
# windows (docs/main_window_v720.png, docs/main_window_v715.png), offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build/screenshots -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_BENCH=OFF >/dev/null
cmake --build build/screenshots -j"$(nproc)" --target grab_main_window
mkdir -p docs
QT_QPA_PLATFORM=offscreen build/screenshots/bin/grab_main_window docs
