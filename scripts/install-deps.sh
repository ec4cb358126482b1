#!/usr/bin/env bash
# Installs the Debian 12 packages the program, its tests and benchmarks need.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-odbc libqt6printsupport6 libqt6test6
  qt6-translations-l10n
  libsqlite3-dev libzint-dev libzxing-dev libquazip1-qt6-dev libxlsxwriter-dev qtkeychain-qt6-dev
  unixodbc unixodbc-dev tdsodbc freetds-bin
  fonts-liberation fonts-liberation2 fonts-dejavu-core fontconfig
  libssl-dev python3-openssl
  xvfb xauth x11-utils poppler-utils python3-xlwt python3-openpyxl python3-tds
)
# The paper bin reaches CUPS through libcups; the printer test starts a cupsd
# of its own and adds queues with lpadmin. Without recommends: no print
# filters, browsing or DNS-SD daemons are needed.
bare_packages=(libcups2-dev cups-daemon cups-client)
not_installed() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing < <(not_installed "${packages[@]}")
mapfile -t missing_bare < <(not_installed "${bare_packages[@]}")
if [ ${#missing[@]} -gt 0 ] || [ ${#missing_bare[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -q
  [ ${#missing[@]} -eq 0 ] || $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
  [ ${#missing_bare[@]} -eq 0 ] ||
    $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing_bare[@]}"
fi
