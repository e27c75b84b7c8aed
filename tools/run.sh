#!/usr/bin/env bash
# Sets up the machine, builds the app and starts it together with the local chat relay
# (127.0.0.1:8787). The relay stops when the window closes.
#   tools/run.sh --stand-in-ai   the relay's built-in AI is its stand-in model server, so the tutor
#                                answers without any provider account
set -euo pipefail
cd "$(dirname "$0")/.."
relay_script=start
if [[ "${1:-}" == --stand-in-ai ]]; then relay_script=start:stand-in; fi
tools/setup.sh
source tools/node-env.sh
cmake --preset default
cmake --build --preset default

groups=()
trap 'for group in "${groups[@]}"; do kill -- -"$group" 2>/dev/null || true; done' EXIT
if ! (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; then
  setsid npm --prefix relay run "$relay_script" &
  groups+=($!)
elif [[ "$relay_script" == start:stand-in ]]; then
  echo "A relay already listens on 127.0.0.1:8787; the app talks to it, not to the stand-in." >&2
fi
build/host/app/voltwise
