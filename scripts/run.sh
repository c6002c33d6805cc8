#!/usr/bin/env bash
# Installs what is missing, builds and starts Telvarin.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" -DTELVARIN_TESTS=OFF -DTELVARIN_BENCH=OFF
program="${TELVARIN_BUILD_DIR:-$root/build}/Telvarin"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kein Bildschirm gefunden: Telvarin startet auf einem virtuellen Bildschirm (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program"
fi
exec "$program"
