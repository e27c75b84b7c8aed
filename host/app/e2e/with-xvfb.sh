#!/usr/bin/env bash
# with-xvfb.sh <Xvfb arguments> -- <command...>
# Runs the command on a display of its own. Xvfb picks a free display number itself (-displayfd),
# so runs started side by side never race for one, as `xvfb-run -a` can. Only holders of the
# cookie written here may connect. The server never resets: by default it does when its last
# client leaves, and a client connecting during that reset (an app started as the old one ends)
# is refused.
set -euo pipefail
server_args=()
while (($#)) && [ "$1" != -- ]; do server_args+=("$1"); shift; done
[ "${1-}" = -- ] && shift
(($#)) || { echo "usage: with-xvfb.sh <Xvfb arguments> -- <command...>" >&2; exit 2; }

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# The server reads every cookie in its file whatever display it names; clients look theirs up
# by display number, known once the server has chosen one.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
touch "$work/server" "$work/client"
xauth -q -f "$work/server" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$work/server" "${server_args[@]}" 3>"$work/display" \
  2>"$work/xvfb.log" &
xvfb=$!
if ! read -r number <"$work/display" || [ -z "$number" ]; then
  echo "with-xvfb.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number" XAUTHORITY="$work/client"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
"$@"
