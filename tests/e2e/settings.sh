#!/usr/bin/env bash
# Settings: the system menu opened from the menu bar during a game lowers the
# music by dragging the BGM knob (the recorded mix gets quieter at once), sets
# the text speed to instant and the screen effects to none, and goes back. The
# next page appears whole at once and the next UpDate runs no transition; the
# settings are in sys/system.dat after the run and act from the first page of
# the next run. The date pages: 815 on black and 902 on white, each with its
# date and weekday, shown and closed.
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
一ページ目。表示の速さを確かめるための、少し長めの文章です。<KW>
<WinClear>
二ページ目。表示の速さを確かめるための、少し長めの文章です。<KW>
<WinClear>
<ChrSet 0, hiyori_smile.bmp>
<ChrSetXY 0, 380, 0>
<UpDate Cross, 1000>
三ページ目。<KW>
#
TXT
cat > "$S/date.txt" <<'TXT'
<SceneSet 日付>
<BgSet bg_room.bmp>
<UpDate Normal>
<Mov 日付, 815>
<Date>
<Mov 日付, 902>
<Date W>
<WinFrame ON>
おわり。<KW>
#
TXT
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$S" --sjis > /dev/null || fail "packing the script"

# frame of the first trace line matching REGEX in FILE
frame_of() { grep -m1 -E -- "$2" "$1" | sed -E 's/^F([0-9]+) .*/\1/'; }

# Run 0: the default speed (3) types the first page out over many frames.
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --quit-after 90 \
  --trace "$SCRATCH/t0.txt" > /dev/null 2>&1
rm -f "$GAME/sys/system.dat"
w=$(frame_of "$SCRATCH/t0.txt" ' WAIT KW$'); p=$(frame_of "$SCRATCH/t0.txt" ' PAGE w0 ')
expect_eq "$([ -n "$w" ] && [ -n "$p" ] && [ $((p - w)) -ge 20 ] && echo yes)" yes \
  "the default speed types the page out (WAIT at $w, whole at $p)"

# Run 1: menu System at 60; drag the BGM knob from 690 to 608 (value 20);
# the SE knob clicked at 650 (value 55, the sample plays); text speed none;
# screen effects none; back; then two clicks.
cat > "$SCRATCH/in1.txt" <<'IN'
90 down 690 200
93 move 650 200
96 up 608 200
98 click 650 230
100 click 200 225
106 click 200 335
112 click 450 570
130 click 400 300
150 click 400 300
IN
sed -i '1i 60 menu 40121' "$SCRATCH/in1.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in1.txt" \
  --quit-after 200 --trace "$SCRATCH/t1.txt" --audio-out "$SCRATCH/mix.wav" --snapshot "88:$SCRATCH/menu.png" \
  > /dev/null 2>&1
T="$SCRATCH/t1.txt"
expect_line "$T" '^F6[0-9] SCREEN system OPEN$' "menu System opens the system menu"
expect_line "$T" '^F11[2-9] SETTING text_speed 0$' "text speed stored as 0"
expect_line "$T" '^F11[2-9] SETTING bgm 80$' "BGM step stored as 80 (slider 20)"
expect_line "$T" '^F11[2-9] SETTING screen_effects 0$' "screen effects stored as none"
expect_line "$T" '^F11[2-9] SCREEN system CLOSE$' "back closes it"
expect_line "$T" '^F(99|10[0-9]) SOUND sample PLAY se-sample\.ogg' "letting go of the SE knob plays the sample"
expect_line "$T" '^F11[2-9] SETTING se 45$' "SE step stored as 45 (slider 55)"
w=$(frame_of "$T" '^F1[3-9][0-9] WAIT KW$'); p=$(frame_of "$T" ' PAGE w0 \|二ページ目')
expect_eq "$([ -n "$w" ] && [ "$w" = "$p" ] && echo yes)" yes "the next page is shown whole at once (WAIT $w, PAGE $p)"
expect_no_line "$T" 'TRANSITION Cross 1000 START' "UpDate Cross runs no transition with effects off"
expect_line "$T" 'PAGE w0 \|三ページ目' "the third page is reached"
PYTHONPATH="$LIB" python3 - "$SCRATCH/menu.png" <<'PY' || fail "the system menu is not on screen"
import sys
from pixels import load
img = load(sys.argv[1])
def px(x, y):
    i = (y * img.width + x) * 3
    return tuple(img.data[i:i + 3])
# The chosen text speed (normal) differs from the plain button below it.
print("chosen", px(200, 186), "plain", px(200, 228))
sys.exit(0 if px(200, 186) != px(200, 228) else 1)
PY
# The music before the menu (frames 30-55) and after the drag (frames 120-170).
python3 - "$SCRATCH/mix.wav" <<'PY' || fail "the music is not quieter after lowering BGM"
import array, sys, wave
w = wave.open(sys.argv[1])
data = array.array('h', w.readframes(w.getnframes()))
def rms(t0, t1):
    chunk = data[int(t0 * 44100) * 2:int(t1 * 44100) * 2]
    return (sum(x * x for x in chunk) / max(1, len(chunk))) ** 0.5
before, after = rms(1.0, 1.8), rms(4.0, 5.6)
print("before", int(before), "after", int(after))
sys.exit(0 if before > 200 and after < before / 4 else 1)
PY

# The settings are in system.dat and act from the first page of a new run.
python3 - "$GAME/sys/system.dat" <<'PY' || fail "system.dat does not hold the new settings"
import struct, sys
d = open(sys.argv[1], 'rb').read()
speed, bgm, effects = struct.unpack_from('<i', d, 92)[0], struct.unpack_from('<i', d, 10700)[0], struct.unpack_from('<i', d, 34812)[0]
print("speed", speed, "bgm", bgm, "effects", effects)
sys.exit(0 if (speed, bgm, effects) == (0, 80, 0) else 1)
PY
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --quit-after 60 \
  --trace "$SCRATCH/t2.txt" > /dev/null 2>&1
w=$(frame_of "$SCRATCH/t2.txt" ' WAIT KW$'); p=$(frame_of "$SCRATCH/t2.txt" ' PAGE w0 ')
expect_eq "$([ -n "$w" ] && [ "$w" = "$p" ] && echo yes)" yes "after a restart the first page is whole at once ($w, $p)"

# From the title: menu System opens the system menu over the title (item
# 2), a right click goes back to the title menu.
printf '115 menu 40121\n160 rclick 400 300\n' > "$SCRATCH/in4.txt"
"$VELUNAR" --headless --virtual-clock --seed 1 --game "$GAME" --input "$SCRATCH/in4.txt" --quit-after 200 \
  --trace "$SCRATCH/t4.txt" > /dev/null 2>&1
T="$SCRATCH/t4.txt"
expect_line "$T" '^F11[5-9] SCREEN title ITEM 2$' "the title's System item"
expect_line "$T" '^F1[1-4][0-9] SCREEN system OPEN$' "the system menu opens over the title"
expect_line "$T" '^F16[0-9] SCREEN system CLOSE$' "a right click closes it"
expect_no_line "$T" 'no screen yet' "nothing is missing"

# The date pages.
rm -f "$GAME/sys/system.dat"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start date.txt --quit-after 260 \
  --trace "$SCRATCH/t3.txt" --snapshot "40:$SCRATCH/date1.png" --snapshot "120:$SCRATCH/date2.png" > /dev/null 2>&1
T="$SCRATCH/t3.txt"
expect_line "$T" '^F[0-9]+ SCREEN date OPEN 8 15 日曜日$' "815 is Sunday 15 August"
expect_line "$T" '^F[0-9]+ SCREEN date OPEN 9 2 木曜日$' "902 is Thursday 2 September"
expect_eq "$(grep -c 'SCREEN date CLOSE$' "$T")" 2 "both pages close"
expect_line "$T" 'PAGE w0 \|おわり' "the script goes on after the pages"
o1=$(frame_of "$T" 'SCREEN date OPEN 8'); c1=$(frame_of "$T" 'SCREEN date CLOSE')
expect_eq "$([ -n "$o1" ] && [ -n "$c1" ] && [ $((c1 - o1)) -ge 70 ] && echo yes)" yes \
  "a page fades in, stays a second and fades out ($o1 to $c1)"
PYTHONPATH="$LIB" python3 - "$SCRATCH/date1.png" "$SCRATCH/date2.png" <<'PY' || fail "the date pages look wrong"
import sys
from pixels import load
ok = True
for path, paper in ((sys.argv[1], (0, 0, 0)), (sys.argv[2], (255, 255, 255))):
    img = load(path)
    def px(x, y):
        i = (y * img.width + x) * 3
        return tuple(img.data[i:i + 3])
    ink = sum(1 for y in range(180, 280) for x in range(240, 560) if px(x, y) != paper)
    print(path, "paper", px(20, 20), "ink pixels", ink)
    ok &= px(20, 20) == paper and px(780, 580) == paper and ink > 500
sys.exit(0 if ok else 1)
PY
finish
