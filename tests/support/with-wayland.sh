#!/usr/bin/env bash
# Runs a command as a client of a Weston compositor of its own, with a private session bus:
# with-wayland.sh [--output-scales "SCALE..."] COMMAND...
# With --output-scales Weston has one output per scale given, side by side, each 640x480 of its
# own scale: new windows open on the first, and Weston 10 moves a window made full screen to the
# last.
# Weston runs on its X11 backend inside a virtual X display: its headless backend offers no seat,
# and GTK then fails seat assertions while it starts, whereas the X11 backend gives a real seat
# and still needs no screen.
set -euo pipefail
. "$(dirname "$0")/../../scripts/xvfb.sh"

scales=""
if [ "${1:-}" = "--output-scales" ]; then
  scales=$2
  shift 2
fi

workdir=$(mktemp -d)
runtime_dir=$(mktemp -d)
chmod 0700 "$runtime_dir"
cleanup() {
  [ -n "${weston_pid:-}" ] && kill "$weston_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$workdir" "$runtime_dir"
}
trap cleanup EXIT

start_xvfb "$workdir" 1280x1024x24

outputs=(--no-config --width=1280 --height=1024)
if [ -n "$scales" ]; then
  count=0
  for scale in $scales; do
    count=$((count + 1))
    printf '[output]\nname=X%d\nmode=640x480\nscale=%d\n' "$count" "$scale" >>"$workdir/weston.ini"
  done
  outputs=(--config="$workdir/weston.ini" --output-count="$count")
fi

socket="quillora-test-$$"
XDG_RUNTIME_DIR=$runtime_dir weston --backend=x11-backend.so --use-pixman --socket="$socket" \
  "${outputs[@]}" >"$workdir/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 1 200); do
  [ -S "$runtime_dir/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$runtime_dir/$socket" ]; then
  echo "Weston did not start:" >&2
  cat "$workdir/weston.log" >&2
  exit 1
fi

export XDG_RUNTIME_DIR=$runtime_dir
export WAYLAND_DISPLAY=$socket
export GDK_BACKEND=wayland
export NO_AT_BRIDGE=1
unset DISPLAY XDG_SESSION_TYPE
# The tests read the English texts, whatever the language of the session they run in.
unset LANGUAGE LC_ALL
export LC_MESSAGES=C

dbus-run-session -- "$@"
