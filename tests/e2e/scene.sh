#!/usr/bin/env bash
# The demo's first scene: a background read from the picture archive reaches
# the back buffer and the snapshot, pixel for pixel, headless and (where an X
# server can be started) in a real window.
source "$(dirname "$0")/lib/common.bash"
GAME="$SCRATCH/game"
mkdir -p "$GAME"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
"$BUILD_DIR/arctool" extract "$BUILD_DIR/demo/Pict.arc" "$SCRATCH/pict" bg_room.bmp > /dev/null || fail "extracting the background"

"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --quit-after 45 \
  --snapshot 40:"$SCRATCH/headless.png" --trace "$SCRATCH/t.txt"
expect_line "$SCRATCH/t.txt" '^F[0-9]+ UPDATE Cross 1000$' "the scene is shown by UpDate"
expect_line "$SCRATCH/t.txt" "^F40 SNAPSHOT $SCRATCH/headless.png\$" "snapshot written"

compare() {  # PNG: above the message window (y < 430) the picture equals the background
  PYTHONPATH="$(dirname "$0")/lib" python3 - "$1" "$SCRATCH/pict/bg_room.bmp" <<'PY'
import sys
from pixels import read_bmp, read_png
w, h, shot = read_png(sys.argv[1])
bw, bh, pic = read_bmp(sys.argv[2])
assert (w, h) == (800, 600) and (bw, bh) == (800, 600), (w, h, bw, bh)
bad = sum(1 for y in range(0, 430, 7) for x in range(0, 800, 7) if shot[y][x] != pic[y][x])
print(bad)
PY
}
expect_eq "$(compare "$SCRATCH/headless.png")" 0 "headless snapshot equals the archived picture"

# The same run in a window under Xvfb, started with -displayfd.
if start_xvfb; then
  SDL_VIDEODRIVER=x11 timeout -k 5 60 "$VELUNAR" --virtual-clock --game "$GAME" --start main.txt --quit-after 45 \
    --snapshot 40:"$SCRATCH/window.png" > /dev/null 2>&1
  stop_xvfb
  if [ -s "$SCRATCH/window.png" ]; then
    expect_eq "$(cmp -s "$SCRATCH/headless.png" "$SCRATCH/window.png" && echo same)" same "window and headless pictures agree"
  else
    fail "no snapshot from the window run"
  fi
else
  fail "no X server for the window run"
fi
finish
