#!/usr/bin/env bash
# Sets up and runs every test: one clang build with AddressSanitizer and UBSan, the unit and
# peer tests through ctest, then each fuzzer for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/test}
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
JOBS=$(nproc)

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORV_SANITIZE=ON -DORV_FUZZ=ON -DORV_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "$JOBS"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS"

# Fuzzers: a short run each from the seed corpus, on a scratch copy so the repository stays clean.
for fuzzer in "$BUILD_DIR"/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer" _fuzz)
  work=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
  echo "fuzz: $name for ${FUZZ_SECONDS}s"
  "$fuzzer" -max_total_time="$FUZZ_SECONDS" -max_len=65536 -print_final_stats=0 "$work" >"$work.log" 2>&1 || {
    tail -n 60 "$work.log"; echo "fuzz: $name FAILED"; exit 1; }
  rm -rf "$work" "$work.log"
done
echo "all tests passed"
