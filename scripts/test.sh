#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${PAVOKE_JOBS:-$(nproc)}
cd "$root"

bash scripts/install-deps.sh
echo "== format check"
bash scripts/format.sh --check
bash scripts/build.sh all

rc=0
echo "== native tests (AddressSanitizer, UBSan)"
(cd build/native && ctest -j "$jobs" --output-on-failure) || rc=1
echo "== MinGW x86 checks"
(cd build/mingw32 && ctest --output-on-failure) || rc=1
echo "== Winelib tests and MinGW x64 checks under Wine"
scripts/with-wine.sh build/wine bash -c "rc=0
  (cd build/wine && ctest -j $((jobs * 2)) --output-on-failure) || rc=1
  (cd build/mingw64 && ctest --output-on-failure) || rc=1
  exit \$rc" || rc=1
echo "== fuzz targets, a short run each"
(cd build/fuzz && ctest -L fuzz -j "$jobs" --output-on-failure) || rc=1
exit $rc
