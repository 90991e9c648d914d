#!/usr/bin/env bash
# The scripts' own safety: with a scratch folder that cannot be made, every
# end-to-end script stops at once (it runs neither velunar nor any other
# step), and scratch_rm refuses any path outside the scratch folder.
source "$(dirname "$0")/lib/common.bash"
HERE=$(cd "$(dirname "$0")" && pwd)

# A stand-in for the programs that records each call.
STUB="$SCRATCH/stub"
mkdir -p "$STUB"
printf '#!/bin/sh\necho "$0 $*" >> %s/called\n' "$SCRATCH" > "$STUB/velunar"
chmod +x "$STUB/velunar"
for tool in arctool fixtool; do cp "$STUB/velunar" "$STUB/$tool"; done

for script in "$HERE"/*.sh; do
  name=$(basename "$script")
  [ "$name" = scratch.sh ] && continue
  rc=0
  TMPDIR="$SCRATCH/missing/folder" VELUNAR="$STUB/velunar" BUILD_DIR="$STUB" \
    timeout 20 bash "$script" > "$SCRATCH/out-$name" 2>&1 || rc=$?
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 124 ]; then
    fail "$name: exit code $rc with an unusable scratch folder"
  else
    pass
  fi
  expect_line "$SCRATCH/out-$name" '^cannot use a scratch folder' "$name names the scratch folder"
  expect_eq "$(wc -l < "$SCRATCH/out-$name")" 1 "$name stops at once"
done
expect_eq "$(cat "$SCRATCH/called" 2> /dev/null || true)" "" "no program ran"

# scratch_rm: inside the folder it removes; outside (or the folder itself, or a
# way out through ..) it refuses and removes nothing.
mkdir -p "$SCRATCH/inner/a"
scratch_rm "$SCRATCH/inner/a"
expect_eq "$([ -e "$SCRATCH/inner/a" ] && echo left || echo removed)" removed "a folder inside is removed"
OUTSIDE=$(mktemp -d)  # beside the scratch folder, removed below by hand
for bad in "$OUTSIDE" "$SCRATCH" "$SCRATCH/" "$SCRATCH/../$(basename "$OUTSIDE")" / "$SCRATCH/inner/../.."; do
  rc=0
  scratch_rm "$SCRATCH/inner" "$bad" 2> "$SCRATCH/refused.txt" || rc=$?
  expect_eq "$rc" 1 "scratch_rm refuses '$bad'"
  expect_line "$SCRATCH/refused.txt" '^refusing to remove' "scratch_rm says why for '$bad'"
  expect_eq "$([ -d "$SCRATCH/inner" ] && [ -d "$OUTSIDE" ] && echo kept || echo removed)" kept \
    "nothing removed when one path of the call is outside ('$bad')"
done
rmdir "$OUTSIDE"
finish
