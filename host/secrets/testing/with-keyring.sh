#!/bin/sh
# Runs a command with a Secret Service: gnome-keyring-daemon on the session bus that
# dbus-run-session made, with a fresh login keyring (password "voltwise-test") made and unlocked
# in a folder of its own, removed afterwards.
#   dbus-run-session -- with-keyring.sh <command> [args...]
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/voltwise-keyring-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
printf %s voltwise-test | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
# The daemon answers before the login keyring is there: wait (30 s at most) until it is, unlocked.
tries=0
until gdbus call --session --dest org.freedesktop.secrets \
    --object-path /org/freedesktop/secrets/collection/login \
    --method org.freedesktop.DBus.Properties.Get org.freedesktop.Secret.Collection Locked \
    2>/dev/null | grep -q false; do
  tries=$((tries + 1))
  if [ "$tries" -ge 300 ]; then
    echo "with-keyring.sh: the login keyring did not appear" >&2
    exit 1
  fi
  sleep 0.1
done
"$@"
