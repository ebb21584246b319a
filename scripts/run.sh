#!/usr/bin/env bash
# Sets up, builds, generates the demo chain on first use (2 companies, 4 branches, three months
# across a year boundary) and lays it out like an installation: the programs, OVReports, the
# headquarters tables and the branch folders in one folder. With a display it starts the
# console there (log in as user 2, the administrator, password "tulip" unless orvenstar.ini
# says otherwise); without one it runs the headless part of the main job instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The build speaks only when it fails; its whole output is kept in the build folder.
BUILD_LOG=build/release-build.log
mkdir -p build
if ! scripts/build.sh >"$BUILD_LOG" 2>&1; then
  cat "$BUILD_LOG"
  echo "run: the build failed (output above, kept in $BUILD_LOG)" >&2
  exit 1
fi
steps=$(grep -c '^\[' "$BUILD_LOG" || true)
if [ "$steps" -eq 0 ]; then echo "Build: build/release is up to date."
else echo "Build: build/release built ($steps steps; their output is in $BUILD_LOG)."; fi
DEMO_DIR=${DEMO_DIR:-demo}
if [ ! -f "$DEMO_DIR/ESTBCNFG.DBF" ]; then
  rm -rf "$DEMO_DIR"
  # Its table of what it wrote goes to a log; the last line says how much.
  build/release/tools/chaingen --out "$DEMO_DIR" >build/demo-chaingen.log
  tail -n 1 build/demo-chaingen.log
fi
# The installation: the programs and the templates beside the tables.
cp -f build/release/korvane build/release/zintrel build/release/jobrunner "$DEMO_DIR"/
mkdir -p "$DEMO_DIR/OVReports"
cp -f build/release/OVReports/*.fr3 "$DEMO_DIR/OVReports/"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cd "$DEMO_DIR"
  exec ./korvane
fi

echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): the console cannot open its windows."
echo "Running the headless part of the main job instead: every report that exists is exported"
echo "from the demo into $DEMO_DIR/MailReports as PDF and .xls."
build/release/tools/chain_summary "$DEMO_DIR"

# Qt asks for a runtime folder that a session without a desktop login (ssh, cron, a container)
# does not have: give the runs a private one.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

# One report exported as the mail engine does, under its name (its template's, which names its
# files too) and what it covers: its files, then what it could not read.
export_report() {
  local covers=$1 errors out name status=0
  shift
  errors=$(mktemp)
  out=$(build/release/run_report "$DEMO_DIR" "$@" 2>"$errors") || status=$?
  name=$(sed -n '1s|.*/\([^/]*\)\.[a-z]* (.*|\1|p' <<<"$out")
  echo "${name:-report} ($covers):"
  [ -n "$out" ] && sed 's/^/  /' <<<"$out"
  if [ -s "$errors" ]; then
    if [ "$status" -eq 0 ]; then echo "  run warnings ($(grep -c . "$errors")):"; fi
    sed 's/^/    /' "$errors"
  fi
  rm -f "$errors"
  if [ "$status" -ne 0 ]; then echo "  FAILED (exit status $status)"; return "$status"; fi
}

# Every report of the demo's three months, each exported as the mail engine does (PDF and .xls,
# named after its template). The branch sales comparison compares a day with the day before,
# one and five weeks before and 52 weeks before: the demo's last day holds only its still-open
# session, so it compares the day before it, the last day whose sessions are closed (and whose
# comparison days but the 52 weeks back lie in the demo). The item comparison compares November
# with December, the year reports cover the first day's year.
PERIOD=(--from 2016-11-01 --to 2017-01-31)
failed=0
for key in 1 4 8 16 32 64 128 256 1024 2048 4096 8192 16384 32768 131072 262144; do
  export_report "report $key, 2016-11-01 to 2017-01-31" "${PERIOD[@]}" --report "$key" || failed=1
done
export_report "report 2, 2017-01-30" --report 2 --from 2017-01-30 --to 2017-01-30 || failed=1
export_report "report 512, November with December 2016" --report 512 \
  --from 2016-11-01 --to 2016-11-30 --from2 2016-12-01 --to2 2016-12-31 || failed=1
export_report "report 65536, 2016" --report 65536 --from 2016-11-01 --to 2016-11-01 || failed=1
echo "Files in $DEMO_DIR/MailReports:"
ls -l "$DEMO_DIR"/MailReports/
exit "$failed"
