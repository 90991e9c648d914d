#!/usr/bin/env bash
# Screenshots: F12 and the help menu's item write the picture on screen as
# PNG, the same picture --snapshot takes of that frame; headless into the game
# folder's screenshots/, in a window into the pictures folder; two in one
# second get two names.
source "$(dirname "$0")/lib/common.bash"
DEMO="$SCRATCH/demo"
mkdir -p "$DEMO"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$DEMO/$a.arc"; done

# The key's release is the screenshot (the press is taken the frame before).
printf '59 keydown F12\n60 keyup F12\n70 menu 40190\n71 menu 40190\n' > "$SCRATCH/in.txt"
rc=0
"$VELUNAR" --headless --virtual-clock --seed 3 --game "$DEMO" --start main.txt --input "$SCRATCH/in.txt" \
  --quit-after 80 --snapshot 60:"$SCRATCH/snap60.png" --snapshot 70:"$SCRATCH/snap70.png" \
  --trace "$SCRATCH/t.txt" > /dev/null 2>&1 || rc=$?
expect_eq "$rc" 0 "exit code"
T="$SCRATCH/t.txt"
expect_line "$T" "^F60 SCREENSHOT $DEMO/screenshots/velunar-[0-9]{8}-[0-9]{6}\\.png\$" "F12: screenshot at its frame"
expect_eq "$(grep -c ' SCREENSHOT ' "$T")" 3 "F12 and the menu item twice"
first=$(grep '^F60 SCREENSHOT ' "$T" | cut -d' ' -f3)
if [ -n "$first" ] && [ -s "$first" ]; then
  expect_eq "$(cmp -s "$first" "$SCRATCH/snap60.png" && echo same)" same "F12 writes what --snapshot writes of that frame"
else
  fail "no screenshot file from F12"
fi
menu=$(grep '^F70 SCREENSHOT ' "$T" | cut -d' ' -f3)
if [ -n "$menu" ] && [ -s "$menu" ]; then
  expect_eq "$(cmp -s "$menu" "$SCRATCH/snap70.png" && echo same)" same "the menu item writes what --snapshot writes of that frame"
else
  fail "no screenshot file from the menu item"
fi
expect_eq "$(ls "$DEMO/screenshots" | grep -c '\.png$')" 3 "three files, each under its own name"
expect_eq "$(ls -A "$DEMO/screenshots" | grep -vc '\.png$' || true)" 0 "no temporary files left"
# Within one second the names differ by their number.
names=$(grep ' SCREENSHOT ' "$T" | cut -d' ' -f3 | xargs -n1 basename | sed -E 's/^velunar-([0-9]{8}-[0-9]{6}).*/\1/' | sort | uniq -c | sort -rn | head -1)
count=$(echo "$names" | awk '{print $1}')
stamp=$(echo "$names" | awk '{print $2}')
if [ "${count:-0}" -ge 2 ]; then
  expect_eq "$(ls "$DEMO/screenshots" | grep -c "^velunar-$stamp-2\\.png\$")" 1 "the second of one second is numbered"
fi

# In a window: into $XDG_PICTURES_DIR/velunar/, created as needed.
if start_xvfb; then
  export XDG_PICTURES_DIR="$SCRATCH/pictures"
  printf '40 keyup F12\n' > "$SCRATCH/in-window.txt"
  rc=0
  SDL_VIDEODRIVER=x11 timeout -k 5 60 "$VELUNAR" --virtual-clock --seed 3 --game "$DEMO" --start main.txt \
    --input "$SCRATCH/in-window.txt" --quit-after 45 --snapshot 40:"$SCRATCH/window40.png" \
    --trace "$SCRATCH/t-window.txt" > /dev/null 2>&1 || rc=$?
  stop_xvfb
  unset XDG_PICTURES_DIR
  expect_eq "$rc" 0 "window: exit code"
  expect_line "$SCRATCH/t-window.txt" "^F40 SCREENSHOT $SCRATCH/pictures/velunar/velunar-[0-9-]+\\.png\$" \
    "window: into the pictures folder"
  shot=$(grep '^F40 SCREENSHOT ' "$SCRATCH/t-window.txt" | cut -d' ' -f3 || true)
  if [ -n "$shot" ] && [ -s "$shot" ]; then
    expect_eq "$(cmp -s "$shot" "$SCRATCH/window40.png" && echo same)" same "window: the screenshot is the snapshot"
  else
    fail "window: no screenshot file"
  fi
else
  fail "no X server for the window run"
fi
finish
