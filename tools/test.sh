#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test (ctest runs all layers), then the
# fuzz targets over their corpus, then the Windows build's tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
source tools/node-env.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
# The fuzz targets build (clang, sanitizers) and replay their corpus, so the fuzzing command stays true.
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
tools/windows-test.sh
