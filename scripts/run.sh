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
# The item reports beside it (PDF and .xls each).
build/release/run_report "$DEMO_DIR" --report 32 --from 2016-11-01 --to 2017-01-31 --name ItemSales
build/release/run_report "$DEMO_DIR" --report 512 --from 2016-11-01 --to 2016-11-30 --from2 2016-12-01 --to2 2016-12-31 \
  --name ItemSalesComparison
build/release/run_report "$DEMO_DIR" --report 1024 --from 2016-11-01 --to 2017-01-31 --name Refunds
build/release/run_report "$DEMO_DIR" --report 0x8000 --from 2016-11-01 --to 2017-01-31 --name ItemSalesPerRevenueCentre
build/release/run_report "$DEMO_DIR" --report 0x10000 --from 2016-11-01 --to 2016-11-01 --name MonthlyMenuMix
build/release/run_report "$DEMO_DIR" --report 0x20000 --from 2016-11-01 --to 2017-01-31 --name MenuMixForAPeriod
