#!/bin/sh
# Runs a command with a Secret Service: gnome-keyring-daemon on the session bus that
# dbus-run-session made, with a fresh login keyring (password "voltwise-test") made and unlocked
# in a folder of its own, removed afterwards.
#   dbus-run-session -- with-keyring.sh <command> [args...]
# The command starts only once the daemon owns the Secret Service's name and its login keyring is
# there, unlocked. The name is awaited without calling the service: a call before the daemon owns
# it would make the bus start another daemon, on the user's own keyring, that outlives the bus and
# holds the test runner's output open. The daemon is ended on the way out.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/voltwise-keyring-XXXXXX")
daemon=
trap '[ -z "$daemon" ] || kill "$daemon" 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
printf %s voltwise-test | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null

bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    "org.freedesktop.DBus.$1" string:org.freedesktop.secrets 2>/dev/null
}
login_unlocked() {
  gdbus call --session --dest org.freedesktop.secrets \
    --object-path /org/freedesktop/secrets/collection/login \
    --method org.freedesktop.DBus.Properties.Get org.freedesktop.Secret.Collection Locked \
    2>/dev/null | grep -q false
}
# Waits (60 s at most) until the named check passes.
await() {
  deadline=$(($(date +%s) + 60))
  until "$@"; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "with-keyring.sh: waited 60 s for $*" >&2
      exit 1
    fi
    sleep 0.1
  done
}
owned() { bus NameHasOwner | grep -q 'boolean true'; }

await owned
daemon=$(bus GetConnectionUnixProcessID | sed -n 's/.*uint32 //p')
await login_unlocked
"$@"
