#!/usr/bin/env bash
# The DIB presentation switch end to end: with "-USEDIB" (or "/USEDIB") among
# the arguments the game runs with 24-bit DIB surfaces, its log shows the two
# expected failure lines of the device set-up, and its pictures equal those of
# the default 32-bit surfaces (both blend with the same tables), except at the
# edges of anti-aliased text, whose coverage rule is DIB mode's own.
source "$(dirname "$0")/lib/common.bash"
GAME="$SCRATCH/game"
mkdir -p "$GAME"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
"$BUILD_DIR/arctool" extract "$BUILD_DIR/demo/Pict.arc" "$SCRATCH/pict" bg_room.bmp > /dev/null || fail "extracting the background"

run() {  # NAME [SWITCH...]: frames 12 (in the opening cross-fade) and 40 (text shown)
  local name=$1 rc=0; shift
  "$VELUNAR" "$@" --headless --virtual-clock --seed 1 --log --game "$GAME" --start main.txt --quit-after 45 \
    --snapshot 12:"$SCRATCH/$name-12.png" --snapshot 40:"$SCRATCH/$name-40.png" --trace "$SCRATCH/$name.txt" \
    > /dev/null 2> "$SCRATCH/$name.log" || rc=$?
  expect_eq "$rc" 0 "$name: the run ends normally"
  expect_line "$SCRATCH/$name.txt" '^F[0-9]+ UPDATE Cross 1000$' "$name: the first scene is shown"
  expect_line "$SCRATCH/$name.txt" '^F[0-9]+ EXIT 0$' "$name: the normal shutdown"
}
run default
run dib -USEDIB
run slash /USEDIB

for name in dib slash; do
  expect_line "$SCRATCH/$name.log" 'DirectDrawManagerの初期化に失敗' "$name: the device set-up reports DIB mode"
  expect_line "$SCRATCH/$name.log" 'PrimarySurfaceの作成に失敗' "$name: no primary surface in DIB mode"
  expect_eq "$(cmp -s "$SCRATCH/default-12.png" "$SCRATCH/$name-12.png" && echo same)" same \
    "$name: the mid-transition frame equals the default presentation's"
  PYTHONPATH="$(dirname "$0")/lib" python3 - "$SCRATCH/default-40.png" "$SCRATCH/$name-40.png" \
    > "$SCRATCH/$name-text.txt" <<'PY' || fail "$name: comparing frame 40"
import sys
from pixels import read_png
_, _, a = read_png(sys.argv[1])
_, _, b = read_png(sys.argv[2])
diff = [(x, y) for y in range(600) for x in range(800) if a[y][x] != b[y][x]]
print("scene", sum(1 for x, y in diff if y < 430))
print("text", sum(1 for x, y in diff if y >= 430))
PY
  expect_line "$SCRATCH/$name-text.txt" '^scene 0$' "$name: frame 40 equals the default presentation's above the window"
  expect_line "$SCRATCH/$name-text.txt" '^text [1-9]' "$name: the text takes DIB mode's own anti-aliasing"
done
expect_no_line "$SCRATCH/default.log" 'DirectDrawManagerの初期化に失敗|PrimarySurfaceの作成に失敗' \
  "without the switch the device set-up succeeds"

# Frame 12 is neither scene (the cross-fade runs); frame 40 shows the room above the window.
PYTHONPATH="$(dirname "$0")/lib" python3 - "$SCRATCH/dib-12.png" "$SCRATCH/dib-40.png" "$SCRATCH/pict/bg_room.bmp" \
  > "$SCRATCH/check.txt" <<'PY' || fail "checking the DIB pictures"
import sys
from pixels import read_bmp, read_png
_, _, mid = read_png(sys.argv[1])
w, h, shown = read_png(sys.argv[2])
_, _, room = read_bmp(sys.argv[3])
assert (w, h) == (800, 600)
print("mid-differs", sum(1 for y in range(0, 430) for x in range(800) if mid[y][x] != room[y][x]))
print("room-differs", sum(1 for y in range(0, 430) for x in range(800) if shown[y][x] != room[y][x]))
PY
expect_line "$SCRATCH/check.txt" '^mid-differs [1-9][0-9]{4,}$' "frame 12 is in the middle of the cross-fade"
expect_line "$SCRATCH/check.txt" '^room-differs 0$' "frame 40 shows the room"
finish
