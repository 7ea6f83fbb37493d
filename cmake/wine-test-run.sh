#!/bin/sh
# Runs a Winelib program's launcher script for CTest, with the program's output going to a
# file that is printed when it ends. Processes that Wine starts on the program's behalf (the
# desktop's explorer.exe, a program opened through the shell) inherit its standard handles
# and may outlive it; CTest waits until its pipes are closed, so they must not be CTest's.
#
# PAVOKE_TEST_TIMEOUT (seconds, set per test by pavoke_tests), stretched by
# PAVOKE_TEST_TIME_SCALE, is how long the program may run: then it is ended and the test is
# named with what it printed so far (a program that CTest kills prints nothing).
# PAVOKE_TEST_MACHINE_LOCK names what every build tree of the machine shares (a fixed
# loopback port): the program runs only while it holds /tmp/pavoke-test-locks/<name>.lock.
# Only in a build tree's Wine environment (scripts/with-wine.sh): outside it Debian's `wine`
# starts the 32-bit loader, which loses the program's exit status, and a failing test passes.
if [ -z "${PAVOKE_WINE_ENV:-}" ]; then
  echo "wine-test-run: not in a Wine environment; run the tests through scripts/with-wine.sh:" \
    "scripts/with-wine.sh build/wine bash -c 'cd build/wine && ctest ...'" >&2
  exit 1
fi
# The 64-bit loader itself, whoever set up the environment: it hands the exit status back.
if [ -z "${WINELOADER:-}" ] && [ -x /usr/lib/wine/wine64 ]; then
  export WINELOADER=/usr/lib/wine/wine64
fi
out=$(mktemp)
limit=""
if [ -n "${PAVOKE_TEST_TIMEOUT:-}" ]; then
  limit=$(awk -v t="$PAVOKE_TEST_TIMEOUT" -v s="${PAVOKE_TEST_TIME_SCALE:-1}" \
    'BEGIN { if (s + 0 < 1) s = 1; printf "%d", t * s + 0.5 }')
fi
test_name=""
for arg in "$@"; do
  case "$arg" in
    --gtest_filter=*) test_name=${arg#--gtest_filter=} ;;
  esac
done
[ -n "$test_name" ] || test_name="$*"

held=""
if [ -n "${PAVOKE_TEST_MACHINE_LOCK:-}" ]; then
  mkdir -p /tmp/pavoke-test-locks
  # -o: the programs Wine starts for the test do not keep the lock after it.
  held="flock -o /tmp/pavoke-test-locks/$PAVOKE_TEST_MACHINE_LOCK.lock"
fi

run() {
  if [ -n "$limit" ]; then
    $held timeout -k 10 "$limit" /bin/sh "$@" >"$out" 2>&1
  else
    $held /bin/sh "$@" >"$out" 2>&1
  fi
}

started=$(date +%s)
run "$@"
rc=$?
cat "$out"
# The test framework's banner comes first: a program that printed nothing never reached it.
if [ "$rc" -ne 0 ] && [ "$rc" -ne 124 ] && [ "$rc" -ne 137 ] && [ ! -s "$out" ]; then
  echo "wine-test-run: $test_name ended with status $rc before printing anything"
fi
elapsed=$(($(date +%s) - started))
if [ -n "$limit" ] && { [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; } && [ "$elapsed" -ge "$limit" ]; then
  echo "wine-test-run: $test_name hung: ended after ${limit} s (PAVOKE_TEST_TIMEOUT=$PAVOKE_TEST_TIMEOUT, PAVOKE_TEST_TIME_SCALE=${PAVOKE_TEST_TIME_SCALE:-1})"
elif [ "$rc" -eq 137 ]; then
  # Not the limit: something else sent SIGKILL (Wine's server, to a process whose end stalls).
  echo "wine-test-run: $test_name was killed (SIGKILL) after ${elapsed} s, before any limit"
fi
rm -f "$out"
exit $rc
