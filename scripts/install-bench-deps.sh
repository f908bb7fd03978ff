#!/usr/bin/env bash
# Installs what only `make bench` needs: the peer program Quillora's start-up is measured against.
# Kept out of install-deps.sh so that building and testing never pull it in. Exits non-zero when
# the peer cannot be installed; the bench then measures without it.
set -euo pipefail

PACKAGES=(xpad)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing for the benchmark: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
