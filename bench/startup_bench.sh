#!/usr/bin/env bash
# Start-up time and memory of Quillora against the floor program and the peer (xpad, when it is
# installed), on a virtual X display and a private session bus of their own:
# startup_bench.sh BUILD_DIR [RUNS]. BENCH_WITHOUT_A11Y=1 runs them without the accessibility
# bridge, for comparison only.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/xvfb.sh"
workdir=$(mktemp -d)
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT
start_xvfb "$workdir" 1600x1000x24
# The programs' settings and data follow the throw-away HOME of each run, as on a fresh account.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
export GDK_BACKEND=x11
# As on a desktop, the accessibility bridge is on: the private session bus starts the
# accessibility bus for the first program that asks. The bridge costs the floor's first window
# some 20-30 ms that Quillora's does not show, so Quillora/floor with 1 note reads lower with it
# (1.0-1.3 over four sittings) than without it (1.3-1.7 over two): without it the ratio does not
# hold for a desktop.
if [ "${BENCH_WITHOUT_A11Y:-0}" = 1 ]; then
  export NO_AT_BRIDGE=1
else
  unset NO_AT_BRIDGE
fi
peer=()
if peer_path=$(command -v xpad); then
  peer=(--peer "$peer_path")
else
  echo "the peer (xpad) is not installed: measuring the floor and Quillora only"
fi
dbus-run-session -- "$build/bench/startup_bench" --runs "$runs" \
  --quillora "$build/quillora" --floor "$build/bench/floor_notes" "${peer[@]}" \
  --watcher "$build/tests/sni_watcher" --make-pictures "$build/bench/make_picture_notes"
