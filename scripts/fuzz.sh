#!/usr/bin/env bash
# Builds the fuzz configuration and runs each libFuzzer target (or those named) for longer
# than CI does: scripts/fuzz.sh [seconds] [name ...]. Runs PAVOKE_JOBS targets at a time;
# new inputs collect in build/fuzz/fuzz-work/<name>/corpus, findings beside them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${PAVOKE_JOBS:-3}
seconds=${1:-600}
shift || true
cd "$root"
bash scripts/build.sh fuzz

run_one() {
  local name=$1 binary=$2 seeds=$3 seconds=$4 work=build/fuzz/fuzz-work/$1
  mkdir -p "$work/corpus" "$work/findings"
  if bash cmake/fuzz-run.sh 25 "$binary" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$work/findings/" "$work/corpus" "$seeds" >"$work/log.txt" 2>&1; then
    echo "$name: $(grep -o 'number_of_executed_units: [0-9]*' "$work/log.txt" | grep -o '[0-9]*$') runs, no finding"
  else
    echo "$name: FINDING, see $work/log.txt"
    return 1
  fi
}
export -f run_one

while read -r name binary seeds; do
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then
    continue
  fi
  printf '%s\0%s\0%s\0%s\0' "$name" "$binary" "$seeds" "$seconds"
done <build/fuzz/fuzz-targets.txt | xargs -0 -n 4 -P "$jobs" bash -c 'run_one "$@"' _
