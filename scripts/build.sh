#!/usr/bin/env bash
# Configures and builds the configurations:
#   build/wine    Winelib programs and libraries, run under Wine
#   build/native  the portable libraries with plain g++, AddressSanitizer and UBSan
#   build/fuzz    the libFuzzer targets with clang, AddressSanitizer and UBSan
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${PAVOKE_JOBS:-$(nproc)}
what=${1:-all}

if [ "$what" = all ] || [ "$what" = native ]; then
  cmake -S "$root" -B "$root/build/native" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$root/build/native" -j "$jobs"
fi
if [ "$what" = all ] || [ "$what" = wine ]; then
  cmake -S "$root" -B "$root/build/wine" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/winelib-toolchain.cmake" >/dev/null
  cmake --build "$root/build/wine" -j "$jobs"
  cmake --install "$root/build/wine" >/dev/null
fi
if [ "$what" = all ] || [ "$what" = fuzz ]; then
  cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPAVOKE_FUZZ=ON >/dev/null
  cmake --build "$root/build/fuzz" -j "$jobs" --target pavoke_fuzz_targets
fi
