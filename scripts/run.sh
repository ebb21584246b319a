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
# The discount reports of the same months.
build/release/run_report "$DEMO_DIR" --from 2016-11-01 --to 2017-01-31 --report 2048
build/release/run_report "$DEMO_DIR" --from 2016-11-01 --to 2017-01-31 --report 4096
build/release/run_report "$DEMO_DIR" --from 2016-11-01 --to 2017-01-31 --report 8192
ls -l "$DEMO_DIR"/MailReports/BranchSales.* "$DEMO_DIR"/MailReports/BranchDiscounts.* \
  "$DEMO_DIR"/MailReports/BranchDetailDiscounts.* "$DEMO_DIR"/MailReports/BranchDiscountsTypesSummary.*
