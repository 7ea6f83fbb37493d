#!/bin/sh
# run_dialogs_pe_check.sh <dialogs_pe_check.exe> <source dir> <work dir>: starts the
# report-server stand-in, runs the PE under Wine against it and checks what the server
# journalled: each of the two dialog runs sent CMD4 and CMD5 with UserAction1 1.
set -eu
pe=$1 src=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
printf '{"cmd3": {"reply": "ack", "nRet": 0, "config": "<Config/>"}}' >"$work/cases.json"
python3 "$src/stand-ins/report_server/report_server.py" --dir "$work" --cases "$work/cases.json" \
  --idle-exit 60 &
server=$!
trap 'touch "$work/stop"; wait $server 2>/dev/null || true' EXIT
i=0
while [ ! -f "$work/port" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
wine "$pe" "127.0.0.1:$(cat "$work/port")"
journal="$work/journal.txt"
test "$(grep -c '^cmd4	.*UIN=1237' "$journal")" -eq 2
test "$(grep -c '^cmd5	path=/cgi-bin/bugrptex.*UserAction1=1' "$journal")" -eq 2
if grep -q '^reject' "$journal"; then exit 1; fi
echo "report server journal: $(wc -l <"$journal") requests, none rejected"
