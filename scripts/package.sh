#!/usr/bin/env bash
# Builds the Debian package from a copy of the work tree (so the tree stays clean), checks it
# with lintian, installs it, starts the installed program on a virtual display, and purges it
# again, checking that nothing of the package is left. The package ends up in dist/.
#   package.sh            all of it
#   package.sh smoke      only the start of the installed program (run on a display)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
app_id=$(sed -n 's/^set(QUILLORA_APP_ID "\(.*\)")$/\1/p' CMakeLists.txt)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

fail() {
  echo "package: FAILED: $*" >&2
  exit 1
}
# shellcheck source=scripts/wait-for.sh
source "$root/scripts/wait-for.sh"

# The installed program, as a user starts it: a first start writes the data file and shows one
# note; SIGTERM saves it and ends the program with status 0.
# stop PID: SIGTERM, then the exit status within a deadline (a hung exit is killed and fails).
stop() {
  local pid=$1 status=0
  kill -TERM "$pid"
  if ! wait_for 30 eval '! kill -0 "$pid" 2>/dev/null'; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    fail "the installed program did not end after SIGTERM"
  fi
  wait "$pid" || status=$?
  return "$status"
}

smoke() {
  local pid status window
  # Runs as a process of its own (see below): its temporary home goes on every way out.
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  HOME=$work TMPDIR=$work G_DEBUG=fatal-criticals /usr/bin/quillora -debug \
    >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  note_shown() {
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^Dirira Divad - ' 2>/dev/null |
      head -n1)
    [ -n "$window" ] && [ -s "$work/.config/quillora" ]
  }
  if ! wait_for 30 note_shown; then
    kill -KILL "$pid" 2>/dev/null || true
    tail -n 20 "$work/stderr" >&2
    fail "the installed program showed no note"
  fi
  kill -0 "$pid" 2>/dev/null || fail "the installed program ended"
  status=0
  stop "$pid" || status=$?
  [ $status -eq 0 ] || fail "the installed program ended with status $status"
  grep -q 'msg="Save: file written successfully"' "$work/stderr" ||
    fail "no save in the installed program's log"
  grep -q '"notes":\[{' "$work/.config/quillora" || fail "the note is not in the data file"
  echo "package: /usr/bin/quillora showed its note, saved it, and ended with status 0"
}

if [ "${1:-}" = "smoke" ]; then
  smoke
  exit 0
fi

version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
installed=0
# A failure after the install still takes the package off the machine.
cleanup() {
  if [ $installed -eq 1 ]; then $SUDO apt-get purge -y -qq quillora >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The tree as it is now, tracked and new files alike, without what git ignores (build folders).
src=$work/quillora-$version
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar -c --null -T - | tar -x -C "$src"

echo "package: building quillora $version (log: dist/build.log)"
mkdir -p dist
rm -f dist/quillora*
if ! (cd "$src" && dpkg-buildpackage -us -uc -J"$(nproc)") >dist/build.log 2>&1; then
  tail -n 40 dist/build.log >&2
  fail "dpkg-buildpackage"
fi
cp "$work"/quillora*_"$version"* dist/
deb=dist/quillora_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $deb"

echo "package: lintian"
lintian --fail-on error,warning --display-info "dist/quillora_${version}_${arch}.changes" |
  tee dist/lintian.log || fail "lintian (dist/lintian.log)"
echo "package: lintian: $(grep -c '^E:' dist/lintian.log || true) errors," \
  "$(grep -c '^W:' dist/lintian.log || true) warnings, $(grep -c '^I:' dist/lintian.log || true) infos"

echo "package: installing $deb"
# Recommends would bring a whole desktop's tray host along; the program runs without one.
$SUDO apt-get install -y -qq --no-install-recommends "$root/$deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "apt-get install"; }
installed=1
dpkg -L quillora >"$work/files"
for file in /usr/bin/quillora "/usr/share/applications/$app_id.desktop" \
  "/etc/xdg/autostart/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml" \
  /usr/share/man/man1/quillora.1.gz "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
  "/usr/share/icons/hicolor/48x48/apps/$app_id.png" /usr/share/quillora/StickyNotes.ui \
  /usr/share/quillora/assets/Icons/default/add.svg; do
  grep -qxF "$file" "$work/files" || fail "the package lacks $file"
done

tests/support/with-display.sh "$root/scripts/package.sh" smoke

echo "package: purging"
$SUDO apt-get purge -y -qq quillora >"$work/purge.log" 2>&1 ||
  { cat "$work/purge.log" >&2; fail "apt-get purge"; }
installed=0
left=()
while IFS= read -r path; do
  [ "$path" = "/." ] && continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    # A folder other packages share stays; one of this package's own must go.
    dpkg -S "$path" >/dev/null 2>&1 || left+=("$path")
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"
echo "package: purged; nothing of its $(wc -l <"$work/files") paths is left"
echo "package: OK: $deb"
