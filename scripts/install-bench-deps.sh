#!/usr/bin/env bash
# Installs what only `make bench` needs: the peer program Quillora's start-up is measured against.
# Kept out of install-deps.sh so that building and testing never pull it in. Exits non-zero when
# the peer cannot be installed; the bench then measures without it.
set -euo pipefail

PACKAGES=(xpad)

exec bash "$(dirname "$0")/install-packages.sh" "${PACKAGES[@]}"
