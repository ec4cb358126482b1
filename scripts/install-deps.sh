#!/usr/bin/env bash
# Installs the Debian 12 packages the program, its tests and benchmarks need.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-odbc libqt6printsupport6 libqt6test6
  qt6-translations-l10n
  libsqlite3-dev libzint-dev libzxing-dev libfreexl-dev libquazip1-qt6-dev libxlsxwriter-dev qtkeychain-qt6-dev
  unixodbc unixodbc-dev tdsodbc freetds-bin
  fonts-liberation fonts-liberation2 fonts-dejavu-core fontconfig
  xvfb xauth x11-utils poppler-utils python3-xlwt python3-openpyxl python3-tds
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -q
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
fi
