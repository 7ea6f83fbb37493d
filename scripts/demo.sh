#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program's main job on its stand-ins: the
# dictionary, update, menu and crash roads of PavokeUpdate (demo/run_road.py), which print what
# happened and where the files are, and exits non-zero when a road did not complete.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# `scripts/demo.sh gallery` builds and opens LumoGallery, the engine's components a tab each,
# on the display in DISPLAY, for a person to look at.
if [ "${1:-}" = gallery ]; then
  if [ -z "${DISPLAY:-}" ]; then
    echo "demo.sh gallery: no DISPLAY to show the gallery on" >&2
    exit 2
  fi
  bash scripts/install-deps.sh
  bash scripts/build.sh wine
  exec scripts/with-wine.sh build/wine wine build/wine/install/bin/LumoGallery.exe
fi
bash scripts/install-deps.sh
bash scripts/build.sh wine
exec scripts/with-wine.sh build/wine python3 demo/run_road.py --build build/wine
