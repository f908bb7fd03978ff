#!/usr/bin/env bash
# Starts Quillora on the current desktop, or, where there is no display at all, on a virtual one:
# it comes up, a screenshot is taken, and it is stopped cleanly so that it saves its data.
set -euo pipefail
. "$(dirname "$0")/xvfb.sh"
binary=$1

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$binary" "${@:2}"
fi

outdir="$(pwd)/run-output"
mkdir -p "$outdir"
workdir=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT

echo "No display found: starting Quillora on a virtual X display."
start_xvfb "$workdir" 1280x800x24
export GDK_BACKEND=x11 NO_AT_BRIDGE=1

"$binary" "${@:2}" &
app_pid=$!

# Quillora is up once its main loop catches SIGTERM itself.
up=no
for _ in $(seq 1 200); do
  caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$app_pid/status" 2>/dev/null || echo 0)
  if [ $(( 0x${caught:-0} >> 14 & 1 )) -eq 1 ]; then up=yes; break; fi
  sleep 0.05
done
if [ "$up" != yes ]; then
  echo "Quillora did not come up." >&2
  exit 1
fi
# Give the windows a moment to be drawn before the picture is taken.
sleep 1
import -window root "$outdir/screenshot.png"
kill -TERM "$app_pid"
wait "$app_pid" && status=0 || status=$?
app_pid=""

if [ "${HOME:-}" ]; then data_file="$HOME/.config/quillora"; else data_file=".config/quillora"; fi
case " $* " in *" -d "*|*" --d "*) data_file="${HOME:-.}/.quillora-debug" ;; esac
echo "Quillora stopped with status $status."
echo "Screenshot: $outdir/screenshot.png"
echo "Data file:  $data_file"
