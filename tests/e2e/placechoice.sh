#!/usr/bin/env bash
# The place choice in a small game and the demo's endings, headless on the
# virtual clock: the map with three plates, a place's character shown only
# while its plate is hovered (and framed), a place chosen by a click and one
# with a return point chosen by the keys; then the demo played to each of its
# two endings, which only the picture-mask and place choices decide.
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
SRC="$SCRATCH/script"
GAME="$SCRATCH/game"
mkdir -p "$SRC" "$GAME"
cp "$SOURCE_DIR"/demo/script/{iconlist.csv,highlight.csv,name.csv,InstantChange.csv,num.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$SRC/"
cat > "$SRC/main.txt" <<'TXT'
<WinFrame ON>
<BgSet bg_room.bmp>
<UpDate Cross, 100>
誰に会いに行こう。<KW>
<WinClear>
<SltPlaceDel ALL>
<SltPlaceAdd 0, hiyori_smile.bmp, plate_school.bmp, school>
<SltPlaceAddR 1, ren_smile.bmp, plate_park.bmp, park, side.txt>
<SltPlaceAdd 2, mio_smile.bmp, plate_street.bmp, street>
<SltPlaceRun map_town.bmp>
戻ってきた。<KW>
#
[school]
学校の場面。<KW>
#
[street]
商店街の場面。<KW>
#
TXT
cat > "$SRC/side.txt" <<'TXT'
[park]
公園の場面。<KW>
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

# Plate k's centre: (341 + 30k + 160, 73 + 122k + 54).
play click "40 click 400 300
80 move 100 20
90 move 531 249
100 move 501 127
110 click 561 371
150 click 400 300" --snapshot 86:"$SCRATCH/none.png" --snapshot 96:"$SCRATCH/ren.png" \
  --snapshot 106:"$SCRATCH/hiyori.png"
T="$SCRATCH/t-click.txt"
expect_line "$T" '^F[0-9]+ CHOICE place OPEN 3$' "click: the place choice opens with three places"
expect_no_line "$T" '^F([0-9]|[1-9][0-9]|10[0-9]) CHOICE place [0-9]$' "click: hovering chooses nothing"
expect_line "$T" '^F11[0-9] CHOICE place 2$' "click: the street is chosen by the click"
expect_line "$T" 'PAGE w0 \|商店街の場面。' "click: the street scene is shown"
expect_no_line "$T" 'PAGE w0 \|(学校|公園)の場面' "click: no other scene"

# Snapshots: the character area (left of the plates) shows the map alone with
# nothing hovered, Ren over plate 1, Hiyori over plate 0; the hovered plate
# is framed 3 pixels outside it.
compare() {  # A B X0 Y0 X1 Y1 -> number of differing pixels in the box
  PYTHONPATH="$LIB" python3 -c "
from pixels import read_png
_, _, a = read_png('$1')
_, _, b = read_png('$2')
print(sum(1 for y in range($4, $6) for x in range($3, $5) if a[y][x][:3] != b[y][x][:3]))"
}
chara_ren=$(compare "$SCRATCH/none.png" "$SCRATCH/ren.png" 0 0 340 600)
chara_swap=$(compare "$SCRATCH/ren.png" "$SCRATCH/hiyori.png" 0 0 340 600)
[ "$chara_ren" -gt 10000 ] && pass || fail "Ren is shown while plate 1 is hovered ($chara_ren pixels changed)"
[ "$chara_swap" -gt 10000 ] && pass || fail "Hiyori takes Ren's place over plate 0 ($chara_swap pixels changed)"
frame1=$(compare "$SCRATCH/none.png" "$SCRATCH/ren.png" 420 192 692 195)
frame0=$(compare "$SCRATCH/none.png" "$SCRATCH/ren.png" 420 70 662 73)
[ "$frame1" -gt 100 ] && pass || fail "plate 1 is framed while hovered ($frame1 pixels)"
expect_eq "$frame0" 0 "plate 0 is not framed while plate 1 is hovered"

# The pointer left off the plates; Down, Down, Enter: the park (return point in side.txt), then back after SltPlaceRun.
play keys "40 click 100 300
70 key DOWN
75 key DOWN
80 key RETURN
110 click 400 300
140 click 400 300"
T="$SCRATCH/t-keys.txt"
expect_line "$T" '^F8[0-9] CHOICE place 1$' "keys: the park is chosen by the keys"
expect_line "$T" 'SCRIPT side.txt ' "keys: the other script is loaded"
expect_line "$T" 'PAGE w0 \|公園の場面。' "keys: the park scene is shown"
expect_line "$T" 'PAGE w0 \|戻ってきた。' "keys: the return point brings the script back after the choice"

# The demo's two endings. Enter every 40 frames plays it through; the list
# choice leaves the pointer on its row, which lies on the river of the spot
# map (mask entry 0); the special ending wants the hill (entry 1, which also
# lies on the first plate of the place choice, Hiyori's), where the pointer is
# moved once the list choice is answered.
DEMO="$SCRATCH/demo"
mkdir -p "$DEMO"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$DEMO/$a.arc"; done
ending() {  # NAME FRAME X Y: the pointer moved to (X, Y) at FRAME
  echo "$2 move $3 $4" > "$SCRATCH/demo-$1.txt"
  for ((f = 60; f < 8000; f += 40)); do echo "$f key RETURN" >> "$SCRATCH/demo-$1.txt"; done
  sort -n -o "$SCRATCH/demo-$1.txt" "$SCRATCH/demo-$1.txt"
  local code=0
  "$VELUNAR" --headless --virtual-clock --seed 3 --game "$DEMO" --start main.txt --input "$SCRATCH/demo-$1.txt" \
    --quit-after 8000 --trace "$SCRATCH/t-demo-$1.txt" > /dev/null 2>&1 || code=$?
  expect_eq "$code" 0 "demo $1: exit code"
}
ending normal 5 170 300
T="$SCRATCH/t-demo-normal.txt"
expect_line "$T" 'CHOICE mask OPEN 3$' "normal: the spot map opens"
expect_line "$T" 'CHOICE mask 0$' "normal: the river is picked"
expect_line "$T" 'PAGE w0 .*川の流れに映った月' "normal: the river scene"
expect_line "$T" 'CHOICE place OPEN 3$' "normal: the town map opens"
expect_line "$T" 'CHOICE place 0$' "normal: Hiyori is fetched"
expect_line "$T" 'PAGE w0 .*ちょうど支度ができた' "normal: Hiyori's scene"
expect_line "$T" 'PAGE w0 .*今日も一日がんばろう' "normal: the normal ending"
expect_no_line "$T" 'PAGE w0 .*来年のお月見' "normal: not the special ending"
expect_line "$T" '^F[0-9]+ GAME END #$' "normal: played to the end"
answered=$(grep -oE '^F[0-9]+ CHOICE list [0-9]' "$T" | head -1 | grep -oE '^F[0-9]+' | tr -d F || echo 0)
ending best $((answered + 2)) 620 120
T="$SCRATCH/t-demo-best.txt"
expect_line "$T" 'CHOICE mask 1$' "best: the hill is picked"
expect_line "$T" 'PAGE w0 .*町の灯りと満月' "best: the hill scene"
expect_line "$T" 'CHOICE place 0$' "best: Hiyori is fetched"
expect_line "$T" 'PAGE w0 .*来年のお月見' "best: the special ending"
expect_no_line "$T" 'PAGE w0 .*今日も一日がんばろう' "best: not the normal ending"
expect_line "$T" '^F[0-9]+ GAME END #$' "best: played to the end"
finish
