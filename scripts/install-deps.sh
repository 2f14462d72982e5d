#!/usr/bin/env bash
# Installs the Debian packages the program, its build and its tests need,
# only those that are missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-charts-dev libqt6opengl6-dev
  libqt6sql6-sqlite libqt6sql6-psql
  libzip-dev zlib1g-dev libpugixml-dev libxlsxwriter-dev
  # Photos: the taken-date and orientation of their EXIF data.
  libexif-dev
  postgresql fonts-nanum qt6-translations-l10n
  python3-openpyxl poppler-utils
  xvfb xauth ccache
  # The Debian package (scripts/package.sh) and its checks.
  dpkg-dev debhelper lintian appstream desktop-file-utils devscripts
  # The export test has LibreOffice calculate the exported workbook anew.
  libreoffice-calc
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
