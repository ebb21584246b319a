#!/usr/bin/env bash
# Sets up, builds, generates a demo data folder and runs the main job on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
DEMO_DIR=${DEMO_DIR:-demo}
build/release/tools/xbase_demo "$DEMO_DIR"
