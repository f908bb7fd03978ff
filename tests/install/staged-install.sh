#!/usr/bin/env bash
# Installs the build into a staging prefix and checks the tree, then runs the staged program on
# the test's display. That it finds its files under the prefix shows from outside: an icon set
# dropped into <prefix>/share/quillora/assets/Icons is drawn on the note's buttons.
#   staged-install.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
app_id=$2
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work/stdout" "$work/stderr"; do [ -s "$log" ] && tail -n 30 "$log" >&2; done
  exit 1
}
# shellcheck source=scripts/wait-for.sh
source "$(dirname "$0")/../../scripts/wait-for.sh"

# Through DESTDIR, so that a build configured for /usr (whose autostart folder is the absolute
# /etc/xdg/autostart) stays inside the stage too.
install_prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
DESTDIR=$work/stage cmake --install "$build" >"$work/install.log" || fail "cmake --install"
prefix=$work/stage$install_prefix
if [ "$install_prefix" = /usr ]; then autostart=$work/stage/etc; else autostart=$prefix/etc; fi

expected=(
  bin/quillora
  share/applications/$app_id.desktop
  share/metainfo/$app_id.metainfo.xml
  share/man/man1/quillora.1
  share/icons/hicolor/scalable/apps/$app_id.svg
  share/quillora/StickyNotes.ui
  share/quillora/GlobalDialogs.ui
  share/quillora/style.css
  share/quillora/Icons/quillora.svg
  share/quillora/assets/default-categories.json
  share/quillora/assets/ABOUT.txt
  share/quillora/assets/HELP.txt
  share/quillora/assets/quillora.svg
  share/quillora/assets/vornickapp-thankyou.webp
)
for set in default set-1 set-2; do
  for icon in add close lock unlock menu resizer; do
    expected+=("share/quillora/assets/Icons/$set/$icon.svg")
  done
done
for language in de es fr; do
  expected+=("share/locale/$language/LC_MESSAGES/quillora.mo")
done
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ -f "$autostart/xdg/autostart/$app_id.desktop" ] || fail "no autostart entry under $autostart"
[ -x "$prefix/bin/quillora" ] || fail "bin/quillora is not executable"
# It speaks the languages installed with it, wherever it was installed.
usage=$(LANGUAGE=de LC_ALL=C.UTF-8 "$prefix/bin/quillora" --help)
[ "${usage%%$'\n'*}" = "Aufruf: quillora [Optionen]" ] ||
  fail "the staged program does not find its catalogues under $prefix: ${usage%%$'\n'*}"
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [ -f "$png" ] || fail "not installed: $png"
  got=$(identify -format '%m %wx%h' "$png")
  [ "$got" = "PNG ${size}x${size}" ] || fail "$png is $got"
done

# A user's icon set: every button a solid magenta square.
user_set=$prefix/share/quillora/assets/Icons/staged
mkdir -p "$user_set"
for icon in add close lock unlock menu resizer; do
  printf '%s\n' '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">' \
    '<rect width="16" height="16" fill="#ff00ff"/></svg>' >"$user_set/$icon.svg"
done
home=$work/home
mkdir -p "$home/.config"
printf '%s' '{"properties":{"icon_set":"staged"},"notes":[{"uuid":"staged00","body":"staged",' \
  '"properties":{"position":[40,40],"size":[320,220]}}]}' >"$home/.config/quillora"

HOME=$home TMPDIR=$work GDK_BACKEND=x11 NO_AT_BRIDGE=1 "$prefix/bin/quillora" >"$work/stdout" 2>"$work/stderr" &
pid=$!

window=""
note_window() {
  window=$(xdotool search --onlyvisible --pid "$pid" --name '^Dirira Divad - staged00$' \
    2>/dev/null | head -n1)
  [ -n "$window" ]
}
wait_for 30 note_window || fail "no note window"
# The magenta pixels of the window: the staged set's icons, once they are drawn.
magenta=0
drawn() {
  magenta=$(import -window "$window" png:- 2>/dev/null |
    convert png:- -fuzz 5% -fill black +opaque '#ff00ff' -fill white -opaque '#ff00ff' \
      -format '%[fx:round(mean*w*h)]' info: 2>/dev/null) || magenta=0
  [ "${magenta:-0}" -ge 1000 ]
}
wait_for 20 drawn || fail "the icon set under the prefix is not drawn ($magenta magenta pixels)"
kill -0 "$pid" 2>/dev/null || fail "the program ended"

kill -TERM "$pid"
wait_for 30 eval '! kill -0 "$pid" 2>/dev/null' || fail "the program did not end after SIGTERM"
status=0
wait "$pid" || status=$?
pid=""
[ $status -eq 0 ] || fail "exit status $status after SIGTERM"
grep -q '"uuid":"staged00"' "$home/.config/quillora" || fail "the note is not in the data file"
echo "ok: installed tree complete; the staged program used $prefix/share/quillora" \
  "($magenta magenta pixels)"
