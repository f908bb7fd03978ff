#!/usr/bin/env bash
# Every language's catalogue is complete for the template the build made, compiles cleanly, and
# keeps what the program and its users rely on in each message: the placeholders %1, %2, ...,
# the emoji a label starts with, and the line breaks a message starts or ends with.
# translations.sh TEMPLATE PO...
set -uo pipefail
template=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# Run by msgexec once per message: the msgid in $MSGEXEC_MSGID, the translation on stdin.
cat >"$work/check-message.sh" <<'CHECK'
id=$MSGEXEC_MSGID
[ -z "$id" ] && exit 0
text=$(cat; printf x)
text=${text%x}
placeholders() { grep -o '%[1-9]' <<<"$1" | sort | tr -d '\n'; }
problem=""
[ "$(placeholders "$id")" = "$(placeholders "$text")" ] || problem="placeholders differ"
# A leading symbol (non-ASCII up to the first space) is kept as it is.
case $id in
  [[:ascii:]]*) ;;
  *) [ "${text%% *}" = "${id%% *}" ] || problem="the leading emoji differs" ;;
esac
[ "${id:0:1}" = $'\n' ] && [ "${text:0:1}" != $'\n' ] && problem="the leading line break is gone"
[ "${id: -1}" = $'\n' ] && [ "${text: -1}" != $'\n' ] && problem="the trailing line break is gone"
if [ -n "$problem" ]; then
  printf '%s: %s\n  msgid:  %s\n  msgstr: %s\n' "$MSGEXEC_LOCATION" "$problem" "$id" "$text"
  exit 1
fi
CHECK

for po in "$@"; do
  language=$(basename "$po" .po)
  merged="$work/$language.po"
  msgmerge --quiet --no-fuzzy-matching -o "$merged" "$po" "$template" || { fail "$po does not merge"; continue; }
  missing=$(msgattrib --untranslated --no-obsolete "$merged" | grep -c '^msgid ' || true)
  fuzzy=$(msgattrib --only-fuzzy --no-obsolete "$merged" | grep -c '^msgid ' || true)
  # The header is one msgid of each listing.
  [ "${missing:-0}" -le 1 ] || fail "$language: $((missing - 1)) message(s) without translation:
$(msgattrib --untranslated --no-obsolete "$merged" | grep -A1 '^msgid ' | tail -n +3)"
  [ "${fuzzy:-0}" -le 0 ] || fail "$language: $fuzzy message(s) marked fuzzy"
  msgfmt --check -o /dev/null "$po" || fail "$language: msgfmt --check"
  msgexec -i "$merged" bash "$work/check-message.sh" || fail "$language: messages that lost what they must keep"
done
[ $failed -eq 0 ] && echo "ok: $*"
exit $failed
