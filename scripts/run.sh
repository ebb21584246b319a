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
