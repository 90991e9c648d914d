#!/usr/bin/env bash
# Saving and loading: a quick save by the Qセーブ icon (on a page with a tinted
# background and character and the background's highlight overlay), the
# program ends, a new run loads it with the Qロード icon and shows the same
# page and sounds; a damaged quick-save file is refused with a message and the game goes on.
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
S="$SCRATCH/script"; GAME="$SCRATCH/game"
mkdir -p "$S" "$GAME"
cp "$SOURCE_DIR"/demo/script/{num.csv,iconlist.csv,highlight.csv,name.csv,InstantChange.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$S/"
for a in Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
cat > "$S/main.txt" <<'TXT'
<SceneSet 第一話>
<SystemIcon ON>
<SndPlay bgm01, 01.ogg, LOOP, 0>
<BgSet bg_room.bmp>
<UpDate Normal>
<WinFrame ON>
一ページ目。<KW>
<WinClear>
<BgSet bg_night_sky.bmp>
<BgSetARGB -1, 90, 40, 50, 90>
<ChrSet 0, hiyori_smile.bmp>
<ChrSetXY 0, 380, 0>
<ChrSetARGB 0, 60, 255, 140, 60>
<UpDate Normal>
二ページ目。<KW>
<WinClear>
三ページ目。<KW>
#
TXT
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$S" --sjis > /dev/null || fail "packing the script"

# Run 1: to page 2, quick save (icon at 624 < x < 704, 448 <= y <= 480), quit.
printf '60 click 300 300\n120 click 650 460\n140 move 300 200\n' > "$SCRATCH/in1.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in1.txt" \
  --quit-after 160 --snapshot "150:$SCRATCH/saved.png" --trace "$SCRATCH/t1.txt" > /dev/null 2>&1
expect_line "$SCRATCH/t1.txt" '^F12[0-9] SAVE 75$' "quick save traced"
expect_eq "$(stat -c %s "$GAME/save/File75.sav" 2>/dev/null)" 135696 "quick save file size"
expect_no_line "$SCRATCH/t1.txt" 'PAGE .*三ページ目' "the quick save click did not advance the page"
cp "$GAME/save/File75.sav" "$SCRATCH/File75.good"

# Run 2: a new game, quick load at frame 60 (answered OK), the saved page again.
printf '60 answer ok\n60 click 750 460\n100 move 300 200\n115 click 300 300\n' > "$SCRATCH/in2.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in2.txt" \
  --quit-after 160 --snapshot "110:$SCRATCH/loaded.png" --trace "$SCRATCH/t2.txt" > /dev/null 2>&1
expect_line "$SCRATCH/t2.txt" '^F6[0-9] MSGBOX 『ヴェルナール』 \| ロードしますか？ -> OK$' "quick load asks"
expect_line "$SCRATCH/t2.txt" '^F6[0-9] LOAD 75$' "quick load traced"
expect_line "$SCRATCH/t2.txt" '^F6[0-9] SOUND bgm01 PLAY 01.ogg loop=1' "looping music restored"
expect_line "$SCRATCH/t2.txt" '^F1[1-5][0-9] PAGE w0 \|三ページ目。$' "the script goes on after the saved page"
PYTHONPATH="$LIB" python3 - "$SCRATCH/saved.png" "$SCRATCH/loaded.png" <<'PY' || fail "the loaded page differs from the saved one"
import sys
from pixels import load
a, b = load(sys.argv[1]), load(sys.argv[2])
diff = sum(1 for i in range(0, len(a.data), 3) if a.data[i:i+3] != b.data[i:i+3])
print("pixels differing:", diff)
sys.exit(0 if diff == 0 else 1)
PY

# Run 3: a damaged quick-save file is refused; the game goes on.
head -c 100000 "$SCRATCH/File75.good" > "$GAME/save/File75.sav"
printf '60 answer ok\n60 click 750 460\n62 answer ok\n' > "$SCRATCH/in3.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in3.txt" \
  --quit-after 100 --trace "$SCRATCH/t3.txt" > /dev/null 2>&1
expect_line "$SCRATCH/t3.txt" 'MSGBOX ERROR \| セーブデータが壊れています' "damaged file refused with a message"
expect_no_line "$SCRATCH/t3.txt" ' LOAD 75$' "nothing loaded"
expect_line "$SCRATCH/t3.txt" 'EXIT 0$' "the game went on"

# Rain is brought back by a load: saved in a rainy game, loaded into a dry one.
cat > "$S/rain.txt" <<'TXT'
<SystemIcon ON>
<BgSet bg_room.bmp>
<UpDate Normal>
<WinFrame ON>
<Rain ON>
<RainPow 200>
雨のページ。<KW>
#
TXT
sed -e '/<Rain/d' -e 's/雨のページ/晴れのページ/' "$S/rain.txt" > "$S/dry.txt"
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$S" --sjis > /dev/null || fail "packing the script"
scratch_rm "$GAME/save/File75.sav"
printf '60 click 650 460\n' > "$SCRATCH/in7.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start rain.txt --input "$SCRATCH/in7.txt" \
  --quit-after 90 --trace "$SCRATCH/t7.txt" > /dev/null 2>&1
expect_line "$SCRATCH/t7.txt" '^F6[0-9] SAVE 75$' "rainy game saved"
printf '60 answer ok\n60 click 750 460\n' > "$SCRATCH/in8.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start dry.txt --input "$SCRATCH/in8.txt" \
  --quit-after 110 --snapshot "40:$SCRATCH/dry40.png" --snapshot "41:$SCRATCH/dry41.png" \
  --snapshot "100:$SCRATCH/wet100.png" --snapshot "101:$SCRATCH/wet101.png" --trace "$SCRATCH/t8.txt" > /dev/null 2>&1
expect_line "$SCRATCH/t8.txt" '^F6[0-9] LOAD 75$' "rainy game loaded"
expect_line "$SCRATCH/t8.txt" '^F6[0-9] WEATHER rain ON 200$' "the rain comes back with its count"
expect_eq "$(cmp -s "$SCRATCH/dry40.png" "$SCRATCH/dry41.png" && echo still)" still "the dry game is still"
expect_eq "$(cmp -s "$SCRATCH/wet100.png" "$SCRATCH/wet101.png" || echo moving)" moving "the loaded rain falls"
scratch_rm "$GAME/save/File75.sav"

# The save/load screen: menu Save opens it, row 3 of page 1 is slot 3 (free:
# saved without a question), a right click closes it; page 2 then row 1 is slot 6.
rm -f "$GAME/save/File75.sav"
printf '60 click 300 300\n100 menu 40102\n110 click 300 300\n120 rclick 300 300\n140 menu 40102\n150 click 250 575\n155 click 300 100\n165 click 300 100\n175 rclick 300 300\n' > "$SCRATCH/in4.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in4.txt" \
  --quit-after 220 --trace "$SCRATCH/t4.txt" > /dev/null 2>&1
expect_line "$SCRATCH/t4.txt" '^F10[0-9] SCREEN saveload OPEN save$' "menu Save opens the save screen"
expect_line "$SCRATCH/t4.txt" '^F10[0-9] TRANSITION Cross 500 START$' "the screen fades in"
expect_line "$SCRATCH/t4.txt" '^F11[0-9] SAVE 3$' "row 3 of page 1 saves slot 3"
expect_line "$SCRATCH/t4.txt" '^F12[0-9] TRANSITION Cross 500 START$' "a right click fades back to the game"
expect_line "$SCRATCH/t4.txt" '^F1[23][0-9] SCREEN saveload CLOSE$' "and closes the screen when the fade has ended"
expect_line "$SCRATCH/t4.txt" '^F15[0-9] TRANSITION Cross 200 START$' "a page button fades to the page"
expect_no_line "$SCRATCH/t4.txt" '^F15[5-9] SAVE' "a click during the page fade does nothing"
expect_line "$SCRATCH/t4.txt" '^F16[5-9] SAVE 6$' "row 1 of page 2 saves slot 6"
expect_no_line "$SCRATCH/t4.txt" 'MSGBOX.*上書き' "free slots are saved without a question"

# F6 in a new run opens the load screen; slot 6 is on page 2 (the last saved).
printf '60 key F6\n70 answer ok\n70 click 300 100\n' > "$SCRATCH/in5.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in5.txt" \
  --quit-after 140 --snapshot "69:$SCRATCH/loadscreen.png" --trace "$SCRATCH/t5.txt" > /dev/null 2>&1
expect_line "$SCRATCH/t5.txt" '^F6[0-9] SCREEN saveload OPEN load$' "F6 opens the load screen"
expect_line "$SCRATCH/t5.txt" '^F7[0-9] MSGBOX 『ヴェルナール』 \| ロードしますか？ -> OK$' "loading asks"
expect_line "$SCRATCH/t5.txt" '^F7[0-9] LOAD 6$' "slot 6 loaded"
expect_line "$SCRATCH/t5.txt" '^F7[0-9] SCREEN saveload CLOSE$' "the screen closes after the load"
# Slot 6's row (page 2, row 1 at y 64) shows its date (x + 157, y + 10) and its
# summary (x + 142, y + 30) in white; the free row under it shows no text.
PYTHONPATH="$LIB" python3 - "$SCRATCH/loadscreen.png" <<'PY' || fail "the row texts are missing or drawn in a free row"
import sys
from pixels import read_png
w, h, rows = read_png(sys.argv[1])
def white(x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if min(rows[y][x][:3]) >= 200)
date, summary = white(270, 74, 440, 90), white(255, 94, 680, 150)
free = white(270, 74 + 95, 440, 90 + 95) + white(255, 94 + 95, 680, 150 + 95)
print("white pixels: date", date, "summary", summary, "free row", free)
sys.exit(0 if date > 30 and summary > 30 and free == 0 else 1)
PY

# The title's Load item (menu Load while the title is up) opens the same screen.
printf '200 menu 40103\n230 answer ok\n230 click 300 100\n' > "$SCRATCH/in6.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --input "$SCRATCH/in6.txt" \
  --quit-after 300 --trace "$SCRATCH/t6.txt" > /dev/null 2>&1
expect_line "$SCRATCH/t6.txt" 'SCREEN saveload OPEN load$' "the title's Load opens the load screen"
expect_line "$SCRATCH/t6.txt" ' LOAD 6$' "a game loaded from the title"
finish
