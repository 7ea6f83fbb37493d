#!/bin/sh
# Runs a native test program for CTest. PAVOKE_TEST_TIMEOUT (seconds, set per test by
# pavoke_tests), stretched by PAVOKE_TEST_TIME_SCALE, is how long it may run: then it is ended
# and the test is named. CTest's own limit, four times as long, stands behind it.
if [ -z "${PAVOKE_TEST_TIMEOUT:-}" ]; then
  exec "$@"
fi
limit=$(awk -v t="$PAVOKE_TEST_TIMEOUT" -v s="${PAVOKE_TEST_TIME_SCALE:-1}" \
  'BEGIN { if (s + 0 < 1) s = 1; printf "%d", t * s + 0.5 }')
test_name="$*"
for arg in "$@"; do
  case "$arg" in
    --gtest_filter=*) test_name=${arg#--gtest_filter=} ;;
  esac
done
started=$(date +%s)
timeout -k 10 "$limit" "$@"
rc=$?
elapsed=$(($(date +%s) - started))
if { [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; } && [ "$elapsed" -ge "$limit" ]; then
  echo "native-test-run: $test_name hung: ended after ${limit} s (PAVOKE_TEST_TIMEOUT=$PAVOKE_TEST_TIMEOUT, PAVOKE_TEST_TIME_SCALE=${PAVOKE_TEST_TIME_SCALE:-1})"
fi
exit $rc
