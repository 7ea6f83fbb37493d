#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program's main job on its stand-ins.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh wine
scripts/with-wine.sh build/wine wine build/wine/install/bin/pavoke_demo.exe
