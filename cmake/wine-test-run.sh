#!/bin/sh
# Runs a Winelib program's launcher script for CTest, with the program's output going to a
# file that is printed when it ends. Processes that Wine starts on the program's behalf (the
# desktop's explorer.exe, a program opened through the shell) inherit its standard handles
# and may outlive it; CTest waits until its pipes are closed, so they must not be CTest's.
out=$(mktemp)
/bin/sh "$@" >"$out" 2>&1
rc=$?
# A test program dies now and then under parallel load before it prints a line (the test
# framework's banner comes first): say so, with the status, and start it once more.
if [ "$rc" -ne 0 ] && [ ! -s "$out" ]; then
  echo "wine-test-run: the program ended with status $rc before printing anything; starting it again"
  /bin/sh "$@" >"$out" 2>&1
  rc=$?
fi
cat "$out"
rm -f "$out"
exit $rc
