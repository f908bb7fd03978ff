#!/usr/bin/env bash
# The desktop entry and the metainfo carry each language's texts, in every place a launcher or
# a software centre shows: translated-data.sh DESKTOP_FILE METAINFO_FILE LANGUAGE...
set -uo pipefail
desktop=$1 metainfo=$2
shift 2
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
# The entry's keys of one section ("Desktop Entry", "Desktop Action new-note").
section() { awk -v want="[$1]" '/^\[/ { inside = ($0 == want); next } inside' "$desktop"; }
for language in "$@"; do
  for key in GenericName Comment Keywords; do
    section "Desktop Entry" | grep -q "^$key\[$language\]=." || fail "$language: no $key"
  done
  for action in new-note show-all; do
    section "Desktop Action $action" | grep -q "^Name\[$language\]=." ||
      fail "$language: the action $action has no name"
  done
  for element in summary p li caption; do
    grep -q "<$element xml:lang=\"$language\">" "$metainfo" || fail "$language: no metainfo $element"
  done
done
[ $failed -eq 0 ] && echo "ok: $*"
exit $failed
