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
cp -f build/release/korvane build/release/zintrel "$DEMO_DIR"/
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
# Branch sales is the report whose module exists; the others refuse to run until theirs are written.
build/release/run_report "$DEMO_DIR" --from 2016-11-01 --to 2017-01-31 --name BranchSales
# Beside it, the other sales reports of the same period (the comparison of its last day).
build/release/run_report "$DEMO_DIR" --report 2 --from 2017-01-31 --to 2017-01-31 --name BranchSalesComparison
build/release/run_report "$DEMO_DIR" --report 4 --from 2016-11-01 --to 2017-01-31 --name CashTraySummary
build/release/run_report "$DEMO_DIR" --report 8 --from 2016-11-01 --to 2017-01-31 --name RevCentSummary
build/release/run_report "$DEMO_DIR" --report 16 --from 2016-11-01 --to 2017-01-31 --name SalesByGroupType
build/release/run_report "$DEMO_DIR" --report 64 --from 2016-11-01 --to 2017-01-31 --name HourlySales
echo "Files in $DEMO_DIR/MailReports:"
ls -l "$DEMO_DIR"/MailReports/
# The other written reports over the same months (the year reports: the year of the first day).
build/release/run_report "$DEMO_DIR" --from 2016-11-01 --to 2017-01-31 --report 128 --name YTDSalesMonth
build/release/run_report "$DEMO_DIR" --from 2016-11-01 --to 2017-01-31 --report 256 --name SalesSumByVal
build/release/run_report "$DEMO_DIR" --from 2016-11-01 --to 2017-01-31 --report 16384 --name SessionSalesByTaxes
build/release/run_report "$DEMO_DIR" --from 2016-11-01 --to 2017-01-31 --report 262144 --name Deliverychargeperresturant
