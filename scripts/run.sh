#!/usr/bin/env bash
# Sets up, builds, generates the demo chain on first use (2 companies, 4 branches, three months
# across a year boundary) and lays it out like an installation: the programs, OVReports, the
# headquarters tables and the branch folders in one folder. With a display it starts the
# console there (log in as user 2, the administrator, password "tulip" unless orvenstar.ini
# says otherwise); without one it runs the headless part of the main job instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
DEMO_DIR=${DEMO_DIR:-demo}
if [ ! -f "$DEMO_DIR/ESTBCNFG.DBF" ]; then
  rm -rf "$DEMO_DIR"
  build/release/tools/chaingen --out "$DEMO_DIR"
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
# Every report of the demo's three months, each exported as the mail engine does (PDF and .xls,
# named after its template): the comparison compares the period's last day with the days before
# it, the item comparison November with December, the year reports cover the first day's year.
PERIOD=(--from 2016-11-01 --to 2017-01-31)
for key in 1 4 8 16 32 64 128 256 1024 2048 4096 8192 16384 32768 131072 262144; do
  build/release/run_report "$DEMO_DIR" "${PERIOD[@]}" --report "$key"
done
build/release/run_report "$DEMO_DIR" --report 2 --from 2017-01-31 --to 2017-01-31
build/release/run_report "$DEMO_DIR" --report 512 --from 2016-11-01 --to 2016-11-30 --from2 2016-12-01 --to2 2016-12-31
build/release/run_report "$DEMO_DIR" --report 65536 --from 2016-11-01 --to 2016-11-01
echo "Files in $DEMO_DIR/MailReports:"
ls -l "$DEMO_DIR"/MailReports/
