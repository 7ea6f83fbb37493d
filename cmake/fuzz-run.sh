#!/usr/bin/env bash
# Runs one fuzz target: cmake/fuzz-run.sh <CPU seconds per input> <target> [libFuzzer args...]
# The target itself ends an input that spends more than the CPU seconds
# (PAVOKE_FUZZ_INPUT_CPU_SECONDS); libFuzzer's wall-clock -timeout stays only as the guard
# against an input that blocks without working, at ten times that, stretched by
# PAVOKE_TEST_TIME_SCALE.
set -euo pipefail
cpu_seconds=$1
target=$2
shift 2
wall=$(awk -v c="$cpu_seconds" -v s="${PAVOKE_TEST_TIME_SCALE:-1}" \
  'BEGIN { if (s + 0 < 1) s = 1; printf "%d", c * 10 * s + 0.5 }')
export PAVOKE_FUZZ_INPUT_CPU_SECONDS=${PAVOKE_FUZZ_INPUT_CPU_SECONDS:-$cpu_seconds}
exec "$target" -timeout="$wall" "$@"
