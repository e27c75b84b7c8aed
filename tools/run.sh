#!/usr/bin/env bash
# Sets up the machine, builds the app and starts it together with the local chat relay
# (127.0.0.1:8787). The relay stops when the window closes.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
source tools/node-env.sh
cmake --preset default
cmake --build --preset default

relay_group=
if ! (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; then
  setsid npm --prefix relay start &
  relay_group=$!
  trap 'kill -- -"$relay_group" 2>/dev/null || true' EXIT
fi
build/host/app/voltwise
