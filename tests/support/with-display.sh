#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, with a private session bus and, when asked,
# a window manager: with-display.sh [--window-manager NAME] COMMAND...
set -euo pipefail
. "$(dirname "$0")/../../scripts/xvfb.sh"

window_manager=""
if [ "${1:-}" = "--window-manager" ]; then
  window_manager=$2
  shift 2
fi

workdir=$(mktemp -d)
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT

start_xvfb "$workdir" 1280x1024x24
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
export GDK_BACKEND=x11
export NO_AT_BRIDGE=1
# Keys reach the notes through GTK's own input, not whatever input method the machine has
# (an installed IBus would also keep files of its own in the test's home).
export GTK_IM_MODULE=gtk-im-context-simple
# The tests read the English texts, whatever the language of the session they run in; one that
# wants another language sets it for the program it starts.
unset LANGUAGE LC_ALL
export LC_MESSAGES=C
# Nor the scale of that session: QUILLORA_TEST_SCALE sets one for the tests of a scaled screen.
if [ -n "${QUILLORA_TEST_SCALE:-}" ]; then
  export GDK_SCALE=$QUILLORA_TEST_SCALE
else
  unset GDK_SCALE GDK_DPI_SCALE
fi

if [ -n "$window_manager" ]; then
  wm_command=("$window_manager")
  # Openbox holds a dragged window at other windows' edges; a test moves a window exactly where
  # it points, so the edges do not resist here.
  if [ "$window_manager" = openbox ] && [ -f /etc/xdg/openbox/rc.xml ]; then
    sed -e 's|<strength>[0-9]*</strength>|<strength>0</strength>|' \
      -e 's|<screen_edge_strength>[0-9]*</screen_edge_strength>|<screen_edge_strength>0</screen_edge_strength>|' \
      /etc/xdg/openbox/rc.xml >"$workdir/openbox-rc.xml"
    wm_command=(openbox --config-file "$workdir/openbox-rc.xml")
  fi
  "${wm_command[@]}" >"$workdir/wm.log" 2>&1 &
  wm_pid=$!
  # A window manager owns the screen's selection once it manages it.
  managed=""
  for _ in $(seq 1 300); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      managed=yes
      break
    fi
    sleep 0.1
  done
  if [ -z "$managed" ]; then
    echo "with-display.sh: $window_manager did not come up:" >&2
    cat "$workdir/wm.log" >&2
    exit 1
  fi
fi

dbus-run-session -- "$@"
