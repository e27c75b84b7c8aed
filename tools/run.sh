#!/usr/bin/env bash
# Sets up the machine, builds the app and starts it together with the local chat relay
# (127.0.0.1:8787). The relay stops when the window closes.
#   tools/run.sh --stand-in-ai   the relay's built-in AI is its stand-in model server (127.0.0.1:8788),
#                                so the tutor answers without any provider account
set -euo pipefail
cd "$(dirname "$0")/.."
stand_in=
if [[ "${1:-}" == --stand-in-ai ]]; then stand_in=1; fi
tools/setup.sh
source tools/node-env.sh
cmake --preset default
cmake --build --preset default

groups=()
trap 'for group in "${groups[@]}"; do kill -- -"$group" 2>/dev/null || true; done' EXIT
if ! (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; then
  if [[ -n "$stand_in" ]]; then
    setsid npm --prefix relay run fake-provider &
    groups+=($!)
    setsid npm --prefix relay run start:fake &
    groups+=($!)
  else
    setsid npm --prefix relay start &
    groups+=($!)
  fi
elif [[ -n "$stand_in" ]]; then
  echo "A relay already listens on 127.0.0.1:8787; the app talks to it, not to the stand-in." >&2
fi
build/host/app/voltwise
