#!/usr/bin/env bash
# The last choice: a list choice on screen is saved as the choice point (slot
# 99), answering it makes it the previous choice (slot 70), the panel's "back
# to the last choice" brings the choice back; a game saved while a choice is
# on screen loads with the same choice on screen.
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
S="$SCRATCH/script"; GAME="$SCRATCH/game"
mkdir -p "$S" "$GAME"
cp "$SOURCE_DIR"/demo/script/{num.csv,iconlist.csv,highlight.csv,name.csv,InstantChange.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$S/"
for a in Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
cat > "$S/main.txt" <<'TXT'
<SceneSet 分かれ道>
<SystemIcon ON>
<BgSet bg_room.bmp>
<UpDate Normal>
<WinFrame ON>
一ページ目。<KW>
<SltDel all>
<SltAdd 0, east, 東へ>
<SltAdd 1, west, 西へ>
<SltRun>
#
[east]
東の場面。<KW>
#
[west]
西の場面。<KW>
#
TXT
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$S" --sjis > /dev/null || fail "packing the script"

play() {  # NAME QUIT-AFTER INPUT [more options]
  local name=$1 quit=$2
  printf '%s\n' "$3" > "$SCRATCH/in-$name.txt"
  shift 3
  local code=0
  "$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in-$name.txt" \
    --quit-after "$quit" --trace "$SCRATCH/t-$name.txt" "$@" > /dev/null 2>&1 || code=$?
  expect_eq "$code" 0 "$name: exit code"
}

# East by the keys; the panel (right click) and its "back to the last choice"
# button (680..774 x 220..267) bring the choice back; then west.
play back 220 "60 click 300 300
80 key DOWN
85 key RETURN
120 rclick 300 300
130 click 720 240
160 key DOWN
162 key DOWN
165 key RETURN"
T="$SCRATCH/t-back.txt"
expect_line "$T" '^F[0-9]+ SAVE 99$' "the choice on screen is the choice point"
expect_line "$T" '^F8[5-9] CHOICE list 0$' "east chosen"
expect_line "$T" 'PAGE w0 \|東の場面。' "the east scene"
expect_line "$T" '^F13[0-9] LOAD 70$' "back to the last choice loads the previous choice"
expect_eq "$(grep -cE 'CHOICE list OPEN 2$' "$T")" 2 "the choice is on screen again"
expect_line "$T" '^F16[5-9] CHOICE list 1$' "west chosen the second time"
expect_line "$T" 'PAGE w0 \|西の場面。' "the west scene"
expect_eq "$(stat -c %s "$GAME/save/File70.sav" 2>/dev/null)" 135696 "the answered choice is the previous choice"
[ ! -e "$GAME/save/File99.sav" ] || fail "the answered choice point was moved, not copied"

# A new game forgets the previous game's choices; the panel button does nothing.
play fresh 140 "30 rclick 300 300
40 click 720 240"
T="$SCRATCH/t-fresh.txt"
expect_no_line "$T" ' LOAD 70$' "a new game has no previous choice"

# Saved by the save screen while the choice is on screen (slot 1: row 1 of
# page 1), then loaded in a new run: the same choice is on screen again.
play save 140 "60 click 300 300
90 move 400 100
95 menu 40102
105 click 300 100
115 rclick 300 300
125 move 400 100" --snapshot "135:$SCRATCH/saved.png"
expect_line "$SCRATCH/t-save.txt" '^F10[5-9] SAVE 1$' "saved during the choice"
play load 200 "40 key F6
50 answer ok
50 click 300 100
60 move 400 100
80 move 400 100
100 key DOWN
105 key RETURN" --snapshot "75:$SCRATCH/loaded.png"
T="$SCRATCH/t-load.txt"
expect_line "$T" '^F5[0-9] LOAD 1$' "loaded"
expect_line "$T" '^F5[0-9] CHOICE list OPEN 2$' "the loaded game shows its choice"
expect_line "$T" '^F10[5-9] CHOICE list 0$' "and it can be answered"
expect_line "$T" 'PAGE w0 \|東の場面。' "the east scene after the loaded choice"
PYTHONPATH="$LIB" python3 - "$SCRATCH/saved.png" "$SCRATCH/loaded.png" <<'PY' || fail "the loaded choice looks different"
import sys
from pixels import load
a, b = load(sys.argv[1]), load(sys.argv[2])
diff = sum(1 for i in range(0, len(a.data), 3) if a.data[i:i+3] != b.data[i:i+3])
print("pixels differing:", diff)
sys.exit(0 if diff == 0 else 1)
PY
finish
