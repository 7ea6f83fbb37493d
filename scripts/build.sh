#!/usr/bin/env bash
# Configures and builds the configurations (all of them by default):
#   build/native   the portable libraries with plain g++, AddressSanitizer and UBSan
#   build/wine     Winelib programs and libraries, run under Wine
#   build/mingw64  the PE programs for Windows proper built by MinGW for x64 (crash reporter,
#                  LumoResource.dll)
#   build/mingw32  the same for x86
#   build/fuzz     the libFuzzer targets with clang, AddressSanitizer and UBSan
#   scripts/build.sh [all|native|wine|mingw64|mingw32|fuzz]
# The Winelib and MinGW configurations first build the tools that run during the build (the
# resource package tool) with the machine's own compiler, into <build>/host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${PAVOKE_JOBS:-$(nproc)}
what=${1:-all}
# Worktrees of one machine share compiled objects through ccache where it is installed. The
# base folder makes ccache hash the tree's paths relative to the build folder, and the debug
# prefix maps (cmake/pavoke.cmake) keep the tree's own folder out of the debug information, so
# a second clone hits what the first one compiled.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root"
fi

case "$what" in
  all | native | wine | mingw64 | mingw32 | fuzz) ;;
  *)
    echo "build.sh: unknown configuration '$what' (all, native, wine, mingw64, mingw32, fuzz)" >&2
    exit 2
    ;;
esac

if [ "$what" = all ] || [ "$what" = native ]; then
  cmake -S "$root" -B "$root/build/native" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
  cmake --build "$root/build/native" -j "$jobs"
fi
if [ "$what" = all ] || [ "$what" = wine ]; then
  cmake -S "$root" -B "$root/build/wine" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/winelib-toolchain.cmake" >/dev/null
  cmake --build "$root/build/wine" -j "$jobs"
  cmake --install "$root/build/wine" >/dev/null
fi
for bits in 64 32; do
  if [ "$what" = all ] || [ "$what" = "mingw$bits" ]; then
    cmake -S "$root" -B "$root/build/mingw$bits" -G Ninja "${launcher[@]}" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw$bits-toolchain.cmake" >/dev/null
    cmake --build "$root/build/mingw$bits" -j "$jobs"
  fi
done
if [ "$what" = all ] || [ "$what" = fuzz ]; then
  cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPAVOKE_FUZZ=ON "${launcher[@]}" >/dev/null
  cmake --build "$root/build/fuzz" -j "$jobs" --target pavoke_fuzz_targets
fi
