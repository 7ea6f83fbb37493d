#!/bin/sh
# run_upload_pe_check.sh <upload_pe_check.exe> <source dir> <work dir>: starts the report-server
# stand-in, runs the PE under Wine against it and checks what the server journalled.
set -eu
pe=$1 src=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
printf '{"cmd3": {"reply": "ack", "nRet": 0, "config": "<Config><FDUMP FLAG=\\"1\\"/></Config>"}}' \
  >"$work/cases.json"
python3 "$src/stand-ins/report_server/report_server.py" --dir "$work" --cases "$work/cases.json" \
  --idle-exit 60 &
server=$!
trap 'touch "$work/stop"; wait $server 2>/dev/null || true' EXIT
i=0
while [ ! -f "$work/port" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
port=$(cat "$work/port")
winpath() { printf 'Z:%s' "$1" | sed 's|/|\\|g'; }
cp /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/hostname.exe "$work/unsigned.exe"
wine "$pe" "127.0.0.1:$port" "$(winpath "$src/reporter/upload/tests/detail_package.zip")" \
  "$(winpath "$work/unsigned.exe")"
journal="$work/journal.txt"
grep -q '^cmd3	.*Contact=a999;20' "$journal"
grep -q '^cmd4	.*zip_entries=PavokeUpdate_mini.dmp,PavokeUpdate.txt,FMD5.txt	testzip=ok' "$journal"
grep -q '^cmd5	path=/cgi-bin/bugrptex' "$journal"
if grep -q '^reject' "$journal"; then exit 1; fi
echo "report server journal: $(wc -l <"$journal") requests, none rejected"
