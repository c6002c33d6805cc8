#!/usr/bin/env bash
# Installs the Debian packages Telvarin needs to build, test and run, when missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialbus-dev qt6-svg-dev libqt6serialbus6-bin
  qt6-translations-l10n
  libsimpleini-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  can-utils
  python3-canmatrix python3-can
  zlib1g-dev
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Es fehlen Pakete: ${missing[*]}" >&2
  echo "Bitte als root ausführen oder: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installiere: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
