#!/usr/bin/env bash
# Runs a validator and fails on any error, warning or hint it prints, not only on its exit
# status: desktop-file-validate exits 0 after warnings. validate.sh COMMAND [ARGUMENT...]
set -uo pipefail
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ $status -ne 0 ]; then
  echo "FAIL: $1 exited with status $status" >&2
  exit 1
fi
# appstreamcli marks them "E:" and "W:", desktop-file-validate "error:", "warning:" and "hint:".
if grep -Eq '^(E|W): |: (error|warning|hint): ' <<<"$output"; then
  echo "FAIL: $1 reported problems" >&2
  exit 1
fi
echo "ok: $*"
