#!/usr/bin/env bash
# The option dialog, driven by the pointer like a player: the game's option
# command opens it on its message page; the text-speed slider is dragged past
# its right end (slowest, 10), the sound tab is clicked, the BGM slider is
# dragged past its left end (position 0: step 100), the window transparency
# dragged to 0 (the frame of the message window disappears at once) and the SE mute box is
# ticked; "更新" stores them. A second opening changes the shadow box and
# is cancelled, a third resets to the defaults and is cancelled with Escape: neither
# stores anything. A fourth types 300 into the transparency field, which
# keeps it as 255. The settings are in sys/system.dat after the run, and the
# next run reveals its first page at the slow speed.
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
S="$SCRATCH/script"; GAME="$SCRATCH/game"
mkdir -p "$S" "$GAME"
cp "$SOURCE_DIR"/demo/script/{num.csv,iconlist.csv,highlight.csv,name.csv,InstantChange.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$S/"
for a in Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
cat > "$S/main.txt" <<'TXT'
<SceneSet 設定>
<SndPlay bgm01, 01.ogg, LOOP, 0>
<BgSet bg_room.bmp>
<UpDate Normal>
<WinFrame ON>
一ページ目。表示の速さを確かめるための文章です。<KW>
<WinClear>
二ページ目。<KW>
#
TXT
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$S" --sjis > /dev/null || fail "packing the script"

frame_of() { grep -m1 -E -- "$2" "$1" | sed -E 's/^F([0-9]+) .*/\1/'; }

# The dialog's controls (client coordinates): text-speed slider 168-428 at
# y 177; transparency slider 144-404 at y 361; tab "サウンド設定" at (525, 115); BGM slider 220-480 at y 155; SE
# mute box (498, 183); shadow box (458, 205); "初期値" (191, 497); "更新"
# (503, 497); "取り消し" (607, 497).
cat > "$SCRATCH/in1.txt" <<'IN'
20 command 2
24 down 300 177
28 move 380 177
31 move 460 177
34 up 460 177
35 down 300 361
36 move 100 361
37 up 100 361
38 click 525 115
44 down 470 155
48 move 300 155
51 move 150 155
54 up 150 155
58 click 498 183
64 move 600 140
70 click 503 497
90 command 1
94 click 458 205
100 click 607 497
110 command 1
114 click 191 497
120 key ESCAPE
130 command 2
134 click 460 361
138 key 3
141 key 0
144 key 0
148 click 503 497
IN
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in1.txt" \
  --quit-after 160 --trace "$SCRATCH/t1.txt" --audio-out "$SCRATCH/mix.wav" --snapshot "15:$SCRATCH/before.png" \
  --snapshot "66:$SCRATCH/sound.png" --snapshot "85:$SCRATCH/after.png" --snapshot "92:$SCRATCH/font.png" \
  --snapshot "146:$SCRATCH/typed.png" > /dev/null 2>&1
T="$SCRATCH/t1.txt"
expect_line "$T" '^F20 SCREEN options OPEN 2$' "the command opens the dialog on its message page"
expect_line "$T" '^F7[0-9] SCREEN options APPLY$' "更新 stores the work copy"
expect_line "$T" '^F7[0-9] SETTING text_speed 10$' "the text speed dragged past the right end is 10"
expect_line "$T" '^F7[0-9] SETTING bgm 100$' "the BGM slider dragged past the left end is step 100"
expect_line "$T" '^F7[0-9] SETTING se_mute 1$' "the SE mute box is ticked"
expect_line "$T" '^F7[0-9] SETTING window_alpha 0$' "the transparency dragged past the left end is 0"
expect_eq "$(grep -cE '^F7[0-9] SETTING ' "$T")" 4 "only the four changed settings are written"
expect_line "$T" '^F9[0-9] SCREEN options OPEN 1$' "the second opening shows the font page"
expect_line "$T" '^F10[0-9] SCREEN options CANCEL$' "取り消し drops the changed shadow box"
expect_line "$T" '^F11[0-9] SCREEN options DEFAULTS$' "初期値 resets the work copy"
expect_line "$T" '^F12[0-9] SCREEN options CANCEL$' "and Escape (as 取り消し) after it keeps the settings"
expect_line "$T" '^F1[45][0-9] SETTING window_alpha 255$' "300 typed into the number field is kept as 255"
expect_no_line "$T" 'no screen yet|cannot open' "nothing is missing"
# The music before "更新" (frames 9-19) and after it (frames 78-125).
python3 - "$SCRATCH/mix.wav" <<'PY' || fail "the music does not take the new BGM volume at once"
import array, sys, wave
w = wave.open(sys.argv[1])
data = array.array('h', w.readframes(w.getnframes()))
def rms(t0, t1):
    chunk = data[int(t0 * 44100) * 2:int(t1 * 44100) * 2]
    return (sum(x * x for x in chunk) / max(1, len(chunk))) ** 0.5
before, after = rms(0.3, 0.63), rms(2.6, 4.1)
print("before", int(before), "after", int(after))
sys.exit(0 if before > 200 and after < before / 20 else 1)
PY
PYTHONPATH="$LIB" python3 - "$SCRATCH/sound.png" "$SCRATCH/font.png" <<'PY' || fail "the dialog is not on screen"
import sys
from pixels import load
def px(img, x, y):
    i = (y * img.width + x) * 3
    return tuple(img.data[i:i + 3])
sound, font = load(sys.argv[1]), load(sys.argv[2])
# The window's face is light grey; the sample box of the font page is the
# window colour (black) with white text.
face = px(sound, 400, 450)
sample = [px(font, x, y) for y in range(440, 470) for x in range(150, 380)]
white = sum(1 for p in sample if min(p) > 200)
print("face", face, "sample white", white, "sample corner", px(font, 150, 390))
sys.exit(0 if min(face) > 200 and px(font, 150, 390) == (0, 0, 0) and white > 50 else 1)
PY
# Transparency 0: the message window's frame is gone from the next frames
# (the scene shows where it was), the text stays.
PYTHONPATH="$LIB" python3 - "$SCRATCH/before.png" "$SCRATCH/after.png" <<'PY' || fail "the frame still shows"
import sys
from pixels import load
before, after = load(sys.argv[1]), load(sys.argv[2])
def px(img, x, y):
    i = (y * img.width + x) * 3
    return tuple(img.data[i:i + 3])
changed = sum(1 for y in range(500, 590, 3) for x in range(20, 680, 3) if px(before, x, y) != px(after, x, y))
print("frame pixels changed", changed)
sys.exit(0 if changed > 1000 else 1)
PY

python3 - "$GAME/sys/system.dat" <<'PY' || fail "system.dat does not hold the dialog's settings"
import struct, sys
d = open(sys.argv[1], 'rb').read()
speed, bgm, se_mute, shadow, alpha = (struct.unpack_from('<i', d, o)[0] for o in (92, 10700, 10740, 80, 10692))
print("speed", speed, "bgm", bgm, "se_mute", se_mute, "shadow", shadow, "alpha", alpha)
sys.exit(0 if (speed, bgm, se_mute, shadow, alpha) == (10, 100, 1, 0, 255) else 1)
PY

# After a restart the first page types out at 200 ms a character.
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --quit-after 200 \
  --trace "$SCRATCH/t2.txt" > /dev/null 2>&1
w=$(frame_of "$SCRATCH/t2.txt" ' WAIT KW$'); p=$(frame_of "$SCRATCH/t2.txt" ' PAGE w0 ')
expect_eq "$([ -n "$w" ] && [ -n "$p" ] && [ $((p - w)) -ge 100 ] && echo yes)" yes \
  "the slowest speed types the page out slowly (WAIT at $w, whole at $p)"
# The same dialog in a real window under a private X server: the picture the
# window presents holds the dialog with its Japanese title and labels.
if start_xvfb; then
  printf '10 command 4\n' > "$SCRATCH/in3.txt"
  rc=0
  SDL_VIDEODRIVER=x11 timeout -k 5 120 "$VELUNAR" --virtual-clock --game "$GAME" --start main.txt \
    --input "$SCRATCH/in3.txt" --quit-after 30 --trace "$SCRATCH/t3.txt" \
    --snapshot "20:$SCRATCH/window.png" > "$SCRATCH/out3.txt" 2>&1 || rc=$?
  stop_xvfb
  expect_eq "$rc" 0 "the windowed run ends normally"
  expect_line "$SCRATCH/t3.txt" '^F10 SCREEN options OPEN 3$' "the dialog opens in the window"
  PYTHONPATH="$LIB" python3 - "$SCRATCH/window.png" <<'PY' || fail "the window does not show the dialog"
import sys
from pixels import load
img = load(sys.argv[1])
def px(x, y):
    i = (y * img.width + x) * 3
    return tuple(img.data[i:i + 3])
# Dark ink of "オプション設定" in the title bar, and of "ＢＧＭ" on the page.
title = sum(1 for y in range(72, 92) for x in range(134, 250) if max(px(x, y)) < 90)
label = sum(1 for y in range(146, 166) for x in range(144, 200) if max(px(x, y)) < 90)
print("title ink", title, "label ink", label, "face", px(400, 450))
sys.exit(0 if title > 40 and label > 15 and min(px(400, 450)) > 200 else 1)
PY
else
  fail "no X server for the windowed run"
fi
finish
