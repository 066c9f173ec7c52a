#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds warning-free and runs every
# test; then the same under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# run_suite <build dir> <build type> [cmake options...]
run_suite() {
  local dir=$1 build_type=$2
  shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$build_type" -DTARVIK_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 300
}

echo "== formatting (clang-format)"
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  echo "test: clang-format would change the files above; run clang-format -i on them" >&2
  exit 1
fi
echo "== build and test"
run_suite build/test RelWithDebInfo
echo "== build and test under AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/sanitize Debug -DTARVIK_SANITIZE=ON -DTARVIK_BENCH=OFF
echo "== all tests passed"
