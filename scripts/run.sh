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
# The other written reports over the same months (the year reports: the year of the first day).
build/release/run_report "$DEMO_DIR" --from 2016-11-01 --to 2017-01-31 --report 128 --name YTDSalesMonth
build/release/run_report "$DEMO_DIR" --from 2016-11-01 --to 2017-01-31 --report 256 --name SalesSumByVal
build/release/run_report "$DEMO_DIR" --from 2016-11-01 --to 2017-01-31 --report 16384 --name SessionSalesByTaxes
build/release/run_report "$DEMO_DIR" --from 2016-11-01 --to 2017-01-31 --report 262144 --name Deliverychargeperresturant
ls -l "$DEMO_DIR"/MailReports/{BranchSales,YTDSalesMonth,SalesSumByVal,SessionSalesByTaxes,Deliverychargeperresturant}.*
