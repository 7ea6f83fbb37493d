#!/usr/bin/env bash
# The fuzz targets' per-input limit counts CPU time: an input that works past it is a finding,
# kept as an artefact, and an input that only waits longer than it is not.
#   input_cpu_limit_test.sh <probe program> <work folder>
set -uo pipefail
probe=$1
work=$2
run=$(cd "$(dirname "$0")/../../cmake" && pwd)/fuzz-run.sh
rm -rf "$work"
mkdir -p "$work/findings" "$work/burn" "$work/sleep"
# Each input as the one seed of a corpus, run without mutations: a finding among seeds is
# written out as one among new inputs is.
printf burn >"$work/burn/input"
printf sleep >"$work/sleep/input"
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# One CPU second; the probe would burn sixty.
bash "$run" 1 "$probe" -runs=0 -artifact_prefix="$work/findings/" "$work/burn" >"$work/burn.log" 2>&1
rc=$?
[ "$rc" -ne 0 ] || fail "an input burning past the CPU limit ended with 0"
grep -q 'spent more than 1 s of CPU time' "$work/burn.log" || fail "no CPU-limit message"
kept=$(find "$work/findings" -type f -name 'crash-*' | head -n 1)
if [ -z "$kept" ]; then
  fail "the input was not kept as a finding"
elif [ "$(cat "$kept")" != burn ]; then
  fail "the finding is not the input: $(od -c "$kept" | head -n 2)"
fi

# Three seconds of waiting under a one-second CPU limit, with libFuzzer's wall guard at ten.
bash "$run" 1 "$probe" -runs=0 -artifact_prefix="$work/findings/" "$work/sleep" >"$work/sleep.log" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "an input that only waits was ended (exit $rc): $(tail -n 3 "$work/sleep.log")"

if [ "$failures" -ne 0 ]; then
  echo "--- burn run:"
  cat "$work/burn.log"
  echo "$failures failed"
  exit 1
fi
