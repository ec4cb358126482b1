#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Without a desktop (over SSH, on a server) the window is shown on Qt's VNC
# platform: connect a VNC viewer to this machine to use it.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Ekran yok: program Qt'nin VNC platformunda açılıyor. Bir VNC görüntüleyiciyle $(hostname):5900 adresine bağlanın (ör. vncviewer $(hostname):5900)." >&2
  exec build/bin/velkora -platform vnc:size=1280x800 "$@"
fi
exec build/bin/velkora "$@"
