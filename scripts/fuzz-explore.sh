#!/usr/bin/env bash
# Exploratory fuzzing, outside CI: each fuzzer (all, or those named) for as long as asked, from
# its corpus with a fresh seed. What it finds is kept in build/fuzz-explore/<name>/ with the log;
# a finding becomes a regression once it is copied into fuzz/corpus/<name>/ (a name saying what
# went wrong) and the fault has a unit test. The test command's fuzz step is the deterministic one.
#   scripts/fuzz-explore.sh [SECONDS] [NAME ...]     e.g. scripts/fuzz-explore.sh 600 dbf ntx
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-300}
shift || true
BUILD_DIR=${BUILD_DIR:-build/test}
OUT=${FUZZ_OUT:-build/fuzz-explore}

scripts/install-deps.sh >/dev/null
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORV_SANITIZE=ON -DORV_FUZZ=ON -DORV_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" >/dev/null

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for fuzzer in "$BUILD_DIR"/fuzz/*_fuzz; do names+=("$(basename "$fuzzer" _fuzz)"); done
fi
status=0
for name in "${names[@]}"; do
  fuzzer="$BUILD_DIR/fuzz/${name}_fuzz"
  [ -x "$fuzzer" ] || { echo "fuzz-explore: no fuzzer named $name"; exit 2; }
  work="$OUT/$name"
  mkdir -p "$work/corpus" "$work/findings"
  [ -d "fuzz/corpus/$name" ] && cp -rn "fuzz/corpus/$name/." "$work/corpus/"
  echo "fuzz-explore: $name for ${SECONDS_EACH}s (log: $work/log)"
  if "$fuzzer" -max_total_time="$SECONDS_EACH" -max_len=65536 -artifact_prefix="$work/findings/" \
      "$work/corpus" >"$work/log" 2>&1; then
    echo "fuzz-explore: $name found nothing"
  else
    status=1
    echo "fuzz-explore: $name FOUND a fault; the input is in $work/findings/:"
    ls "$work/findings/"
    tail -n 30 "$work/log"
  fi
done
exit $status
