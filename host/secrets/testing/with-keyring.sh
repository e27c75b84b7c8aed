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
"$@"
