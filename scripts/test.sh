#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test.
#   scripts/test.sh [--repeat N]
# --repeat N runs the whole suite N times on the one build, for finding tests that fail only
# now and then, and lists every test that failed in any run with the run's number.
# PAVOKE_TEST_JOBS sets how many tests run at once (the processors by default);
# PAVOKE_TEST_TIME_SCALE stretches every deadline of the tests (testing/README.md); unset, each
# run takes one more than the whole load per processor at its start.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# One test per processor: the Wine tests wait for windows, timers and other processes, and
# more of them than processors leave each too little of the machine for its deadlines.
test_jobs=${PAVOKE_TEST_JOBS:-$(nproc)}
repeat=1
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat) repeat=${2:-}; shift 2 || shift ;;
    --repeat=*) repeat=${1#--repeat=}; shift ;;
    *)
      echo "test.sh: unknown argument '$1' (scripts/test.sh [--repeat N])" >&2
      exit 2
      ;;
  esac
done
if ! [[ "$repeat" =~ ^[1-9][0-9]*$ ]]; then
  echo "test.sh: --repeat needs a number of runs of at least 1, not '$repeat'" >&2
  exit 2
fi
cd "$root"

bash scripts/install-deps.sh
echo "== format check"
bash scripts/format.sh --check
bash scripts/build.sh all

failed=$(mktemp)
trap 'rm -f "$failed"' EXIT
export failed

# suite <run> <build dir> <ctest arguments...>: runs one configuration's tests and adds each
# failed test to the list as "run <run>: <configuration> <test>". A test program whose cases
# cannot be listed stops CTest before any test runs: the program is named instead.
suite() {
  local run=$1 dir=$2
  shift 2
  local log="$dir/Testing/Temporary/LastTestsFailed.log"
  local out
  out=$(mktemp)
  rm -f "$log"
  local rc=0
  (cd "$dir" && ctest "$@" --output-on-failure) 2>&1 | tee "$out"
  [ "${PIPESTATUS[0]}" -eq 0 ] || rc=1
  local named=0 line
  if [ -s "$log" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      echo "run $run: ${dir#build/} ${line#*:}" >>"$failed"
      named=1
    done <"$log"
  fi
  while IFS= read -r line; do
    echo "run $run: ${dir#build/} ${line##*/} (its cases could not be listed)" >>"$failed"
    named=1
  done < <(sed -n "/Error running test executable/,/Path:/s/^ *Path: '\(.*\)'\$/\1/p" "$out")
  if [ "$rc" -ne 0 ] && [ "$named" -eq 0 ]; then
    echo "run $run: ${dir#build/} (ctest failed before naming a test: $(grep -v '^ *$' "$out" | tail -n 1))" >>"$failed"
  fi
  rm -f "$out"
  return $rc
}
export -f suite

rc=0
start=$SECONDS
[ -z "${PAVOKE_TEST_TIME_SCALE:-}" ] || scale_given=1
for run in $(seq 1 "$repeat"); do
  run_start=$SECONDS
  [ "$repeat" -eq 1 ] || echo "== run $run of $repeat"
  # The limits that stop a hung test stretch with the machine's load when no scale is given:
  # other work beside the tests leaves each test less of the machine.
  if [ -z "${scale_given:-}" ]; then
    export PAVOKE_TEST_TIME_SCALE
    PAVOKE_TEST_TIME_SCALE=$(awk -v n="$(nproc)" '{ printf "%d", int($1 / n) + 1 }' /proc/loadavg)
  fi
  echo "== load $(cut -d' ' -f1-3 /proc/loadavg), PAVOKE_TEST_TIME_SCALE=$PAVOKE_TEST_TIME_SCALE"
  echo "== native tests (AddressSanitizer, UBSan)"
  suite "$run" build/native -j "$test_jobs" || rc=1
  echo "== Winelib tests and MinGW x64 and x86 checks under Wine"
  listed=$(wc -l <"$failed")
  if ! scripts/with-wine.sh build/wine bash -c "rc=0
    suite $run build/wine -j $test_jobs || rc=1
    suite $run build/mingw64 || rc=1
    if [ \"\$PAVOKE_RUNS_32BIT\" = 1 ]; then
      suite $run build/mingw32 || rc=1
    else
      echo '== MinGW x86 checks not run: this machine runs no 32-bit programs'
    fi
    exit \$rc"; then
    rc=1
    # The Wine environment itself failed (its prefix, Xvfb, the wineserver): no suite said so.
    if [ "$(wc -l <"$failed")" -eq "$listed" ]; then
      echo "run $run: wine (the Wine environment failed before its tests ran)" >>"$failed"
    fi
  fi
  echo "== fuzz targets, a short run each"
  suite "$run" build/fuzz -L fuzz -j "$test_jobs" || rc=1
  [ "$repeat" -eq 1 ] || echo "== run $run took $(((SECONDS - run_start) / 60)) min $(((SECONDS - run_start) % 60)) s"
done

if [ "$repeat" -gt 1 ]; then
  echo "== $repeat runs in $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s"
fi
if [ -s "$failed" ]; then
  echo "== failed:"
  cat "$failed"
elif [ "$rc" -ne 0 ]; then
  echo "== failed, but no test was named: see the output above"
else
  echo "== every test passed"
fi
exit $rc
