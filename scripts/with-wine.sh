#!/usr/bin/env bash
# Runs a command with the Wine environment of one build tree:
#   scripts/with-wine.sh <build dir> <command> [args...]
# Creates the tree's prefix on first use (no crash dialog, no window-manager wait), starts
# Xvfb with a compositing manager when no display is set and a persistent wineserver, runs
# every process without address randomization, and stops what it started.
set -euo pipefail

# Every Wine process runs without address randomization. Debian's Wine has no preloader to hold
# Wine's fixed addresses before the system's loader runs, and the kernel starts a 64-bit
# loader's program break anywhere in the gigabyte above it: now and then (8 Wine processes in
# 60,000 here) the break covers the shared user data at 0x7ffe0000, and that process ends with 1
# before running a line of its own ("failed to map the shared user data", silent under
# WINEDEBUG=-all), or its parent's CreateProcessW fails. Without randomization the break starts
# right after the loader, far below it. The setting passes to every process started from here.
if [ $((0x$(cat /proc/self/personality) & 0x0040000)) -eq 0 ]; then
  exec setarch "$(uname -m)" --addr-no-randomize "$BASH" "$0" "$@"
fi

build=$(realpath -m "$1"); shift
export WINEPREFIX="$build/wineprefix"
# What the tests' launcher and CTest look for: without it they refuse to run (cmake/pavoke.cmake).
export PAVOKE_WINE_ENV="$build"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export PATH="/usr/lib/wine:$PATH"
# `wine` is the 64-bit loader, as before Wine's 32-bit half was installed: the 32-bit loader
# starts a 64-bit program as a child process of its own and waits for it, which hides how the
# program ended (a killed program's signal) from whoever started it. A 32-bit program still
# gets the 32-bit loader, started by the 64-bit one.
if [ -x /usr/lib/wine/wine64 ]; then
  # A script, not a link: called through a link named "wine", the 64-bit loader takes itself
  # for the 32-bit one on some kernels and fails with "could not exec the wine loader".
  mkdir -p "$build/wine-loader"
  rm -f "$build/wine-loader/wine" "$build/wine-loader/wine64"
  printf '#!/bin/sh\nexec /usr/lib/wine/wine64 "$@"\n' >"$build/wine-loader/wine"
  chmod +x "$build/wine-loader/wine"
  export PATH="$build/wine-loader:$PATH"
  export WINELOADER=/usr/lib/wine/wine64
fi
# Whether this machine runs 32-bit programs at all: a kernel without IA32 emulation refuses
# the 32-bit loader ("Exec format error"), and with it every 32-bit Windows program. The
# tests of 32-bit programs read this and stand aside.
if [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
  export PAVOKE_RUNS_32BIT=1
else
  export PAVOKE_RUNS_32BIT=0
fi

# The marker names the set-up's version: a prefix made by an older set-up is set up again.
# Version 3: a prefix made before Wine's 32-bit half was installed has no syswow64 and cannot
# run 32-bit programs; it is made anew. Version 4: the font names went in through Debian's
# winepath, which fails where no 32-bit program runs; they are set again.
ready="$WINEPREFIX/.pavoke-ready-4"
if [ ! -f "$ready" ]; then
  if [ -d "$WINEPREFIX/drive_c/windows" ] && [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
    WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  mkdir -p "$WINEPREFIX"
  # Wine's tools through `wine` itself: Debian's wineboot and winepath commands start the
  # 32-bit loader.
  wine wineboot -i >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  # The Chinese Windows families the layouts and dialogs name, as a Chinese Windows has them,
  # on the installed Chinese font (fonts-wqy-microhei); the names go through a UTF-16 .reg
  # file, since the command line's code page may not carry them.
  fonts_reg="$WINEPREFIX/pavoke-fonts.reg"
  {
    printf '\xff\xfe'
    {
      printf 'Windows Registry Editor Version 5.00\r\n\r\n'
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
      for family in '宋体' 'SimSun' 'Microsoft YaHei' '微软雅黑' 'Microsoft YaHei UI'; do
        printf '"%s"="WenQuanYi Micro Hei"\r\n' "$family"
      done
    } | iconv -f UTF-8 -t UTF-16LE
  } >"$fonts_reg"
  wine regedit /S "$(wine winepath -w "$fonts_reg" 2>/dev/null)" >/dev/null 2>&1
  # Dialogs in the system font fall back to it for the characters their own font lacks.
  for face in 'Tahoma' 'MS Shell Dlg' 'MS Shell Dlg 2' 'Microsoft Sans Serif' 'Segoe UI'; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1
  done
  wineserver -w
  touch "$ready"
fi

xvfb_pid=""
compositor_pid=""
cleanup() {
  # Waited for, so that a command run right after finds no server of this prefix ending.
  WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX="$WINEPREFIX" wineserver -w >/dev/null 2>&1 || true
  if [ -n "$compositor_pid" ]; then kill "$compositor_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r num <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$num"
  # A compositing manager, as a desktop has: without one the X server shows a layered
  # window's translucent pixels (shadows, veils) as black.
  if command -v xcompmgr >/dev/null; then
    xcompmgr >/dev/null 2>&1 &
    compositor_pid=$!
  fi
fi

wineserver -p
# Start the prefix's service processes now, detached from our output: started by a test
# they would inherit its pipes and keep CTest waiting for them to close.
wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
set +e
"$@"
rc=$?
set -e
exit $rc
