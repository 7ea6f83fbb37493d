#!/bin/sh
# The full-disk trial on a 2 MiB tmpfs, for every mode: full_disk.sh <log_trial command...>.
# Mounting needs root and mount rights; without them the test is skipped (exit 77).
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/log_full_disk.XXXXXX")
cleanup() {
  umount "$work/fs" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/fs"
if ! mount -t tmpfs -o size=2m tmpfs "$work/fs" 2>/dev/null; then
  echo "SKIPPED: cannot mount a 2 MiB tmpfs here (needs root and mount rights)"
  exit 77
fi
rc=0
for mode in 0 1; do
  for compress in 0 1; do
    rm -rf "$work/fs/log" "$work/fs/filler"
    mkdir "$work/fs/log"
    # Fill the file system to its last byte.
    dd if=/dev/zero of="$work/fs/filler" bs=4096 2>/dev/null
    "$@" fulldisk "$work/fs/log" "$work/fs/filler" $mode $compress || rc=1
  done
done
exit $rc
