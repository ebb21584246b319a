#!/usr/bin/env bash
# Sets up and runs every test: one clang build with AddressSanitizer and UBSan, the unit and
# peer tests through ctest, then each fuzzer over its corpus with a fixed seed and a fixed number
# of runs, so that one commit always gets one verdict. Exploratory fuzzing by time is
# scripts/fuzz-explore.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build/test}
JOBS=$(nproc)

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORV_SANITIZE=ON -DORV_FUZZ=ON -DORV_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "$JOBS"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS"

# Fuzzers: every input of the corpus (seeds and every finding kept as a regression), then a
# fixed number of mutations from a fixed seed; about two minutes in all on two cores. Run on a
# scratch copy so the repository stays clean.
FUZZ_SEED=20261214
declare -A FUZZ_RUNS=([dbf]=6000 [expr]=30000 [memfile]=30000 [ntx]=20000 [report_expr]=30000 [template]=20000)
for fuzzer in "$BUILD_DIR"/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer" _fuzz)
  runs=${FUZZ_RUNS[$name]:?"fuzz: no run count for $name in scripts/test.sh"}
  work=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
  echo "fuzz: $name, seed $FUZZ_SEED, $runs runs"
  "$fuzzer" -seed="$FUZZ_SEED" -runs="$runs" -max_len=65536 -print_final_stats=0 "$work" >"$work.log" 2>&1 || {
    tail -n 60 "$work.log"; echo "fuzz: $name FAILED"; exit 1; }
  rm -rf "$work" "$work.log"
done
echo "all tests passed"
