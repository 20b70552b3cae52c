#!/usr/bin/env bash
# Runs a command with two small volumes in the Wine prefix: T: a 64 KiB and
# U: a 1 MiB tmpfs, linked as drives for the command's length and then
# removed. Where mounting is not permitted (not root, no capability), the
# command runs without them and its small-drive cases skip.
# Usage: with-tiny-drives.sh PREFIX COMMAND [ARGS...]
set -u
prefix=$1
shift
dir=$(mktemp -d)
mounted=()
cleanup() {
  rm -f "$prefix/dosdevices/t:" "$prefix/dosdevices/u:"
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT

ok=yes
for drive in t:64k u:1m; do
  letter=${drive%%:*} size=${drive#*:}
  mkdir -p "$dir/$letter"
  # Mode 755, as a drive whose root users may not change: a tmpfs is 1777.
  if mount -t tmpfs -o "size=$size,mode=755" tmpfs "$dir/$letter" 2>/dev/null; then
    mounted+=("$dir/$letter")
  else
    ok=no
  fi
done
if [ "$ok" = yes ]; then
  mkdir -p "$prefix/dosdevices"
  ln -sfn "$dir/t" "$prefix/dosdevices/t:"
  ln -sfn "$dir/u" "$prefix/dosdevices/u:"
  export TAVIRO_TINY_DRIVES="T: U:"
else
  export TAVIRO_TINY_DRIVES=none
  echo "with-tiny-drives: mounting a tmpfs is not permitted here; the small-drive cases skip" >&2
fi
"$@"
