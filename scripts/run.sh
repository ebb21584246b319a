#!/usr/bin/env bash
# Sets up, builds, generates a demo chain (2 companies, 4 branches, three months across a year
# boundary) and runs the main job on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
DEMO_DIR=${DEMO_DIR:-demo}
if [ ! -f "$DEMO_DIR/ESTBCNFG.DBF" ]; then
  rm -rf "$DEMO_DIR"
  build/release/tools/chaingen --out "$DEMO_DIR"
fi
build/release/tools/chain_summary "$DEMO_DIR"
# The branch sales report of the demo's three months, exported as the mail engine does.
build/release/run_report "$DEMO_DIR" --from 2016-11-01 --to 2017-01-31 --name BranchSales
ls -l "$DEMO_DIR"/MailReports/BranchSales.*
# Beside it, the other sales reports of the same period (the comparison of its last day).
build/release/run_report "$DEMO_DIR" --report 2 --from 2017-01-31 --to 2017-01-31 --name BranchSalesComparison
build/release/run_report "$DEMO_DIR" --report 4 --from 2016-11-01 --to 2017-01-31 --name CashTraySummary
build/release/run_report "$DEMO_DIR" --report 8 --from 2016-11-01 --to 2017-01-31 --name RevCentSummary
build/release/run_report "$DEMO_DIR" --report 16 --from 2016-11-01 --to 2017-01-31 --name SalesByGroupType
build/release/run_report "$DEMO_DIR" --report 64 --from 2016-11-01 --to 2017-01-31 --name HourlySales
