#!/usr/bin/env bash
# The program's resident memory with 20 notes shown that each hold a picture near the size
# limit: picture_memory.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/xvfb.sh"
workdir=$(mktemp -d)
cleanup() {
  [ -n "${quillora_pid:-}" ] && kill "$quillora_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT
start_xvfb "$workdir" 1600x1000x24
mkdir -p "$workdir/home/.config"
"$build/bench/make_picture_notes" "$workdir/home/.config/quillora" 20
HOME="$workdir/home" NO_AT_BRIDGE=1 GDK_BACKEND=x11 "$build/quillora" >"$workdir/out.log" 2>&1 &
quillora_pid=$!
# Wait (60 s at most) until every note window is on screen.
for _ in $(seq 1 600); do
  shown=$(xdotool search --all --onlyvisible --pid "$quillora_pid" --name '^Dirira Divad - ' 2>/dev/null | wc -l || true)
  [ "$shown" -ge 20 ] && break
  sleep 0.1
done
echo "note windows shown: $shown"
grep -E 'VmRSS|VmHWM' "/proc/$quillora_pid/status"
