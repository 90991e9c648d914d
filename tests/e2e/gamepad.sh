#!/usr/bin/env bash
# The gamepad through scripted "pad" input: the demo played to its first
# choice and through it with the pad alone, and each button in a small game
# (reading on, skip held and toggled, backlog, system menu, hiding the window,
# auto).
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"

# The demo: Down then A every 40 frames. Down does nothing on a page; at the
# choice it lights the first row and brings the pointer to it, and A clicks there.
DEMO="$SCRATCH/demo"
mkdir -p "$DEMO"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$DEMO/$a.arc"; done
: > "$SCRATCH/demo-in.txt"
for ((f = 60; f < 8000; f += 40)); do printf '%d pad DOWN\n%d pad A\n' "$f" $((f + 10)) >> "$SCRATCH/demo-in.txt"; done
rc=0
"$VELUNAR" --headless --virtual-clock --seed 3 --game "$DEMO" --start main.txt --input "$SCRATCH/demo-in.txt" \
  --quit-after 8000 --trace "$SCRATCH/t-demo.txt" > /dev/null 2>&1 || rc=$?
expect_eq "$rc" 0 "demo: exit code"
T="$SCRATCH/t-demo.txt"
expect_line "$T" 'INPUT WM_PADBUTTON A 1$' "demo: the pad's presses are input"
expect_no_line "$T" 'INPUT WM_KEYDOWN 13$' "demo: no Enter key is involved"
expect_line "$T" 'CHOICE list OPEN 3$' "demo: the pages are read on to the choice"
expect_line "$T" 'CHOICE list 1$' "demo: Down and A choose the first row"
expect_line "$T" 'PAGE w0 .*お団子なら任せて' "demo: the chosen route's scene follows"

# A small game of thirty pages, read once with A so that skipping goes on over them.
SRC="$SCRATCH/script"; GAME="$SCRATCH/game"
mkdir -p "$SRC" "$GAME"
cp "$SOURCE_DIR"/demo/script/{iconlist.csv,highlight.csv,name.csv,InstantChange.csv,num.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$SRC/"
{
  printf '<BgSet bg_room.bmp>\n<UpDate Normal>\n<WinFrame ON>\n'
  for ((p = 1; p <= 30; p++)); do printf '%d頁目の文。<KW>\n<WinClear>\n' "$p"; done
  printf '#\n'
} > "$SRC/main.txt"
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$SRC" --sjis > /dev/null || fail "packing the test game"
for a in Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
echo "20 move 400 300" > "$SCRATCH/read.txt"
for ((f = 30; f < 1000; f += 8)); do echo "$f pad A" >> "$SCRATCH/read.txt"; done
rc=0
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/read.txt" \
  --quit-after 1000 --trace "$SCRATCH/t-read.txt" > /dev/null 2>&1 || rc=$?
expect_eq "$rc" 0 "reading: exit code"
T="$SCRATCH/t-read.txt"
expect_line "$T" '^F3[0-9] INPUT WM_LBUTTONUP 400 300$' "A: a click at the pointer"
expect_line "$T" 'PAGE w0 \|30頁目の文。' "A: reads every page"
expect_line "$T" 'GAME END #$' "A: to the end"

cat > "$SCRATCH/in.txt" <<'IN'
20 move 400 300
40 paddown RB
46 padup RB
70 pad BACK
80 pad BACK
100 pad Y
120 pad B
140 pad START
160 pad B
200 pad X
240 pad LB
IN
rc=0
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in.txt" \
  --quit-after 250 --snapshot 195:"$SCRATCH/shown.png" --snapshot 225:"$SCRATCH/hidden.png" \
  --trace "$SCRATCH/t.txt" > /dev/null 2>&1 || rc=$?
expect_eq "$rc" 0 "buttons: exit code"
T="$SCRATCH/t.txt"
expect_line "$T" '^F4[0-9] MODE skip on$' "RB held: skip"
expect_line "$T" '^F4[6-9] MODE skip off$' "RB let go: skip ends"
expect_line "$T" '^F7[0-9] MODE skip on$' "Back: skip on"
expect_line "$T" '^F8[0-9] MODE skip off$' "Back again: skip off"
expect_line "$T" '^F10[0-9] SCREEN backlog OPEN' "Y: the backlog"
expect_line "$T" '^F12[0-9] SCREEN backlog CLOSE' "B: closes the backlog"
expect_line "$T" '^F14[0-9] SCREEN system OPEN' "Start: the system menu"
expect_line "$T" '^F1[67][0-9] SCREEN system CLOSE' "B: closes the system menu"
expect_line "$T" '^F24[0-9] MODE auto on$' "LB: auto"
# X hides the message window: the text's place changes.
PYTHONPATH="$LIB" python3 - "$SCRATCH/shown.png" "$SCRATCH/hidden.png" > "$SCRATCH/x.txt" <<'PY'
import sys
from pixels import load, differing
a, b = (load(p).region(40, 470, 560, 80) for p in sys.argv[1:3])
print(differing(a, b, 8)[0])
PY
changed=$(cat "$SCRATCH/x.txt" 2> /dev/null || echo 0)
if [ "${changed:-0}" -gt 200 ]; then pass; else fail "X: the message window is not hidden ($changed pixels changed)"; fi
finish
