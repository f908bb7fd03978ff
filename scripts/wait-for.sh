# Sourced by the scripts that wait on the program.
# wait_for SECONDS COMMAND...: polls the command until it succeeds or the deadline passes.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
