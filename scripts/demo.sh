#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program's main job on its stand-ins: the
# dictionary, update and crash roads of PavokeUpdate (demo/run_road.py), which print what
# happened and where the files are, and exits non-zero when a road did not complete.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh wine
exec scripts/with-wine.sh build/wine python3 demo/run_road.py --build build/wine
