#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quillora needs.
# Does nothing when all of them are already present.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format
  # fuzzing: clang with libFuzzer and the sanitizer run-times, llvm-symbolizer for reports
  clang-14 libclang-rt-14-dev llvm-14
  # libraries
  libgtkmm-3.0-dev libayatana-appindicator3-dev libx11-dev nlohmann-json3-dev
  libglib2.0-dev-bin
  # translations: the template, the catalogues, the translated desktop entry and metainfo
  gettext
  # the note text's undo history
  libgtksourceview-3.0-dev
  # run-time picture loaders for the built-in SVG icons and WebP pictures
  librsvg2-common webp-pixbuf-loader
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils xclip imagemagick dbus dbus-x11 openbox weston
  # a close from outside, as a window frame sends it
  wmctrl
  # a settings manager that changes the virtual screen's scale while notes are open
  xsettingsd
  # the sync engine two test computers keep their data files in step with
  syncthing
  # the accessibility bus, through which the tests drive dialogs as a screen reader does
  at-spi2-core
  fonts-dejavu-core
  # the faces the long random sessions choose in the font chooser
  fonts-dejavu-extra
  fonts-urw-base35
  # the application icon, rendered at build time
  librsvg2-bin
  # the validators of the desktop entries and the metainfo
  desktop-file-utils appstream
  # the Debian package: its build and its check
  debhelper dpkg-dev fakeroot lintian
)

exec bash "$(dirname "$0")/install-packages.sh" "${PACKAGES[@]}"
