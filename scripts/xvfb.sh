# Sourced by scripts that need a virtual X display of their own.
# start_xvfb WORKDIR GEOMETRY: starts Xvfb on a free display number, waits until it is ready,
# exports DISPLAY and sets xvfb_pid.
start_xvfb() {
  local workdir=$1 geometry=$2
  # Xvfb picks the display number itself and writes it to the descriptor once it is ready.
  exec 3>"$workdir/display"
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset >"$workdir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 1 100); do
    [ -s "$workdir/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$workdir/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$workdir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$workdir/display")"
}
