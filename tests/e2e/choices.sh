#!/usr/bin/env bash
# The list choice in a small game and in the demo, headless on the virtual
# clock: a heading row that cannot be chosen, a plain entry chosen by a click,
# an entry with a return point (in another script) chosen by the keys, the
# strip's highlighted band on screen, and the demo's two routes.
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
SRC="$SCRATCH/script"
GAME="$SCRATCH/game"
mkdir -p "$SRC" "$GAME"
cp "$SOURCE_DIR"/demo/script/{iconlist.csv,highlight.csv,name.csv,InstantChange.csv,num.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$SRC/"
cat > "$SRC/main.txt" <<'TXT'
<BgSet bg_room.bmp>
<UpDate Cross, 100>
どちらへ行こう。<KW>
<SltDel all>
<SltAdd 0, ――道――>
<SltAdd 1, left, 左の道>
<SltAddR 2, right, side.txt, 右の道>
<SltRun>
戻ってきた。<KW>
#
[left]
左の場面。<KW>
#
TXT
cat > "$SRC/side.txt" <<'TXT'
[right]
右の場面。<KW>
<WinClear>
<Return>
TXT
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$SRC" --sjis > /dev/null || fail "packing the test game"
for a in Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done

play() {  # NAME INPUT [more options]
  local name=$1 input=$2
  shift 2
  printf '%s\n' "$input" > "$SCRATCH/in-$name.txt"
  local code=0
  "$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in-$name.txt" \
    --quit-after 200 --trace "$SCRATCH/t-$name.txt" "$@" > "$SCRATCH/out-$name.txt" 2>&1 || code=$?
  expect_eq "$code" 0 "$name: exit code"
}

# Three rows: tops 236 (heading), 269, 302. The pointer rests on the heading,
# then on the left row; the button is held there and let go.
play click "40 click 400 300
50 move 400 250
52 click 400 250
60 move 200 280
70 down 200 280
80 up 200 280
120 click 400 300" --snapshot 56:"$SCRATCH/plain.png" --snapshot 66:"$SCRATCH/lit.png" \
  --snapshot 76:"$SCRATCH/held.png"
T="$SCRATCH/t-click.txt"
expect_line "$T" '^F[0-9]+ CHOICE list OPEN 3$' "click: the choice opens with three rows"
expect_no_line "$T" '^F5[0-9] CHOICE list [0-9]$' "click: the heading is not chosen"
expect_line "$T" '^F8[0-9] CHOICE list 1$' "click: the left row is chosen by the click"
expect_line "$T" 'PAGE w0 \|左の場面。' "click: the left scene is shown"
expect_no_line "$T" 'PAGE w0 \|右の場面' "click: not the right scene"

# The same strip with its highlighted band in a window under Xvfb.
if start_xvfb; then
  printf '40 click 400 300\n50 move 400 250\n52 click 400 250\n60 move 200 280\n' > "$SCRATCH/in-window.txt"
  SDL_VIDEODRIVER=x11 timeout -k 5 60 "$VELUNAR" --virtual-clock --game "$GAME" --start main.txt \
    --input "$SCRATCH/in-window.txt" --quit-after 70 --snapshot 66:"$SCRATCH/window-lit.png" > /dev/null 2>&1 || true
  stop_xvfb
  if [ -s "$SCRATCH/window-lit.png" ]; then
    expect_eq "$(cmp -s "$SCRATCH/lit.png" "$SCRATCH/window-lit.png" && echo same)" same \
      "the choice strip in a window looks as headless"
  else
    fail "no snapshot from the window run"
  fi
else
  fail "no X server for the window run"
fi

# Down (the heading passed over), Down, Enter: the right row, in side.txt, and back after SltRun.
play keys "40 click 400 300
60 key DOWN
65 key DOWN
70 key RETURN
100 click 400 300
130 click 400 300"
T="$SCRATCH/t-keys.txt"
expect_line "$T" '^F7[0-9] CHOICE list 2$' "keys: the right row is chosen by the keys"
expect_line "$T" 'SCRIPT side.txt ' "keys: the other script is loaded"
expect_line "$T" 'PAGE w0 \|右の場面。' "keys: the right scene is shown"
expect_line "$T" 'PAGE w0 \|戻ってきた。' "keys: the return point brings the script back after the choice"

# The band of the left row: none over the heading, the highlighted (blue) band
# under the pointer, the held (red) band while the button is down.
probe() {  # PNG X Y -> RRGGBB
  PYTHONPATH="$LIB" python3 -c "
from pixels import read_png
w, h, rows = read_png('$1')
r, g, b = rows[$3][$2][:3]
print('%02X%02X%02X' % (r, g, b))"
}
plain=$(probe "$SCRATCH/plain.png" 200 284)
lit=$(probe "$SCRATCH/lit.png" 200 284)
held=$(probe "$SCRATCH/held.png" 200 284)
expect_eq "$(probe "$SCRATCH/lit.png" 200 250)" "$(probe "$SCRATCH/plain.png" 200 250)" "the heading row is never lit"
blue() { python3 -c "c = bytes.fromhex('$1'); print('yes' if c[2] > c[0] + 40 else 'no')"; }
red() { python3 -c "c = bytes.fromhex('$1'); print('yes' if c[0] > c[2] + 40 else 'no')"; }
expect_eq "$(blue "$plain")$(red "$plain")" "nono" "no band without a highlight ($plain)"
expect_eq "$(blue "$lit")" yes "the highlighted band is drawn ($lit)"
expect_eq "$(red "$held")" yes "the held band is drawn while the button is down ($held)"

# The demo: the first choosable row by Enter, Enter (as the demo run plays it),
# the other by Down, Down, Enter; each route has its own scene and both end.
DEMO="$SCRATCH/demo"
mkdir -p "$DEMO"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$DEMO/$a.arc"; done
demo() {  # NAME [FRAME: from here Down, Down, Enter, then Enter again every 40 frames]
  local at=${2:-0}
  # The pointer rests on the river of the spot map (the picture-mask choice after this one).
  echo "5 move 170 300" > "$SCRATCH/demo-$1.txt"
  for ((f = 60; f < 8000; f += 40)); do
    if [ "$at" -eq 0 ] || [ "$f" -le "$at" ] || [ "$f" -ge $((at + 60)) ]; then
      echo "$f key RETURN" >> "$SCRATCH/demo-$1.txt"
    fi
  done
  if [ "$at" -gt 0 ]; then
    printf '%s key DOWN\n%s key DOWN\n%s key RETURN\n' $((at + 5)) $((at + 10)) $((at + 15)) >> "$SCRATCH/demo-$1.txt"
    sort -n -o "$SCRATCH/demo-$1.txt" "$SCRATCH/demo-$1.txt"
  fi
  local code=0
  "$VELUNAR" --headless --virtual-clock --seed 3 --game "$DEMO" --start main.txt --input "$SCRATCH/demo-$1.txt" \
    --quit-after 8000 --trace "$SCRATCH/t-demo-$1.txt" > /dev/null 2>&1 || code=$?
  expect_eq "$code" 0 "demo $1: exit code"
}
demo enter
T="$SCRATCH/t-demo-enter.txt"
expect_line "$T" 'CHOICE list OPEN 3$' "demo: the choice opens"
expect_line "$T" 'CHOICE list 1$' "demo: Enter, Enter chooses the dumplings"
expect_line "$T" 'PAGE w0 .*お団子なら任せて' "demo: the dumpling scene"
expect_line "$T" '^F[0-9]+ GAME END #$' "demo: played to the end after the dumplings"
open=$(grep -oE '^F[0-9]+ CHOICE list OPEN' "$T" | head -1 | grep -oE '[0-9]+' || echo 0)
demo keys "$open"
T="$SCRATCH/t-demo-keys.txt"
expect_line "$T" 'CHOICE list 2$' "demo: Down, Down, Enter chooses the pampas grass"
expect_line "$T" 'SCRIPT choice.txt ' "demo: the pampas-grass route's script"
expect_line "$T" 'PAGE w0 .*すすきが、月の光に' "demo: the pampas-grass scene"
expect_no_line "$T" 'PAGE w0 .*お団子なら任せて' "demo: not the dumpling scene"
expect_line "$T" '^F[0-9]+ GAME END #$' "demo: the route returns and the demo is played to its end"
# The picture-mask choice in a game of its own: the mask is red all over;
# entry 0 wants green (never under the pointer), entry 1 red.
MSRC="$SCRATCH/mask-script"; MPIC="$SCRATCH/mask-pict"; MGAME="$SCRATCH/mask-game"
mkdir -p "$MSRC" "$MPIC" "$MGAME"
cp "$SOURCE_DIR"/demo/script/{iconlist.csv,highlight.csv,name.csv,InstantChange.csv,num.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$MSRC/"
cat > "$MSRC/main.txt" <<'TXT'
<SltMaskDel all>
<SltMaskSet mask.bmp>
<SltMaskAdd 0, green, 0, 255, 0>
<SltMaskAdd 1, red, 255, 0, 0>
<SltMaskRun>
#
[green]
緑。<KW>
#
[red]
赤。<KW>
#
TXT
python3 "$LIB/makebmp.py" "$MPIC/mask.bmp" 800 600 24 0x00FF0000
"$BUILD_DIR/arctool" pack "$MGAME/Script.arc" "$MSRC" --sjis > /dev/null || fail "packing the mask game"
"$BUILD_DIR/arctool" pack "$MGAME/Pict.arc" "$MPIC" > /dev/null || fail "packing the mask picture"
for a in Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$MGAME/$a.arc"; done
for how in click key; do
  if [ $how = click ]; then input="30 click 300 300"; else input="30 move 300 300
32 key RETURN"; fi
  printf '%s\n' "$input" > "$SCRATCH/in-mask-$how.txt"
  code=0
  "$VELUNAR" --headless --virtual-clock --game "$MGAME" --start main.txt --input "$SCRATCH/in-mask-$how.txt" \
    --quit-after 80 --trace "$SCRATCH/t-mask-$how.txt" > /dev/null 2>&1 || code=$?
  expect_eq "$code" 0 "mask $how: exit code"
  T="$SCRATCH/t-mask-$how.txt"
  expect_line "$T" '^F[0-9]+ CHOICE mask OPEN 2$' "mask $how: the choice opens with two colours"
  expect_line "$T" '^F3[0-9] CHOICE mask 1$' "mask $how: the red entry is chosen"
  expect_line "$T" 'PAGE w0 \|赤。' "mask $how: the red scene"
done
finish
