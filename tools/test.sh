#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test (ctest runs all layers).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
source tools/node-env.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
