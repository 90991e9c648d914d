#!/usr/bin/env bash
# A purpose-made game: a static scene with rain, then snow behind a mask
# whose lower half is closed, then falling leaves. Snapshots show streaks and
# sprites over the scene, the scene alone again after Rain OFF, and the same
# frames byte for byte in a second run with the same seed.
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
S="$SCRATCH/script"; P="$SCRATCH/pict"; GAME="$SCRATCH/game"
mkdir -p "$S" "$P" "$GAME"
cp "$SOURCE_DIR"/demo/script/{num.csv,iconlist.csv,highlight.csv,name.csv,InstantChange.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$S/"
cat > "$S/main.txt" <<'TXT'
<BgSet bg.bmp>
<UpDate Normal>
<TW 1000>
<CameraPosition 0, 0, -5>
<Rain ON>
<TW 2000>
<Rain OFF>
<TW 1000>
<WeatherMask wmask.bmp>
<Snow ON>
<SnowPow 300>
<TW 4000>
<Snow OFF>
<WeatherMask OFF>
<CameraPosition 0, 4, -5>
<Leaf ON, 0, 0>
<TW 2000>
<Leaf OFF>
<TW 10000>
#
TXT
python3 "$LIB/makebmp.py" "$P/bg.bmp" 800 600 24 0x00204060
# Alpha 255 over the lower half: distant particles stay out of it.
python3 - "$P/wmask.bmp" <<'PY'
import struct, sys
w, h = 800, 600
rows = b''.join(b'\x00' * (w * 3) for _ in range(h))
plane = b''.join((b'\xff' if y < 300 else b'\x00') * w for y in range(h))  # bottom-up
head = struct.pack('<2sIHHI', b'BM', 54 + len(rows) + len(plane), 1, 0, 54)
info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 0, 0, 0, 0)
open(sys.argv[1], 'wb').write(head + info + rows + plane)
PY
for f in yuki.bmp sakura00.bmp sakura01.bmp sakura02.bmp; do
  "$BUILD_DIR/arctool" extract "$BUILD_DIR/demo/Pict.arc" "$P" "$f" > /dev/null || fail "extracting $f"
done
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$S" --sjis > /dev/null
"$BUILD_DIR/arctool" pack "$GAME/Pict.arc" "$P" > /dev/null
for a in Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done

FRAMES="20 60 61 110 220 300"
run() {  # OUT-DIR
  mkdir -p "$1"
  local shots=() f rc=0
  for f in $FRAMES; do shots+=(--snapshot "$f:$1/f$f.png"); done
  "$VELUNAR" --headless --virtual-clock --seed 5 --game "$GAME" --start main.txt --quit-after 340 \
    "${shots[@]}" --trace "$1/t.txt" > "$1/out.txt" 2>&1 || rc=$?
  expect_eq "$rc" 0 "exit code"
}
run "$SCRATCH/a"
run "$SCRATCH/b"
T="$SCRATCH/a/t.txt"
expect_line "$T" '^F[0-9]+ WEATHER rain ON 120$' "rain starts"
expect_line "$T" '^F[0-9]+ WEATHER rain OFF$' "rain stops"
expect_line "$T" '^F[0-9]+ WEATHER snow ON 120$' "snow starts"
expect_line "$T" '^F[0-9]+ WEATHER snow COUNT 300$' "more snow"
expect_line "$T" '^F[0-9]+ WEATHER leaf ON 120$' "leaves start"
expect_no_line "$T" ' MSGBOX ' "no message box"

# The snapshots fall where the script puts them.
frame_of() { { grep -m1 -E "$1" "$T" || echo F0; } | sed -E 's/^F([0-9]+) .*/\1/'; }
rain_on=$(frame_of 'WEATHER rain ON'); rain_off=$(frame_of 'WEATHER rain OFF')
snow_on=$(frame_of 'WEATHER snow ON'); snow_off=$(frame_of 'WEATHER snow OFF')
leaf_on=$(frame_of 'WEATHER leaf ON'); leaf_off=$(frame_of 'WEATHER leaf OFF')
expect_eq "$(( rain_on > 20 && rain_on + 20 < 60 && 61 < rain_off && rain_off < 110 ))" 1 \
  "rain from F$rain_on to F$rain_off"
expect_eq "$(( 110 < snow_on && snow_on + 60 < 220 && 220 < snow_off ))" 1 "snow from F$snow_on to F$snow_off"
expect_eq "$(( leaf_on + 40 < 300 && 300 < leaf_off ))" 1 "leaves from F$leaf_on to F$leaf_off"

for f in $FRAMES; do
  expect_eq "$(cmp -s "$SCRATCH/a/f$f.png" "$SCRATCH/b/f$f.png" && echo same)" same "F$f the same in both runs"
done

# Changed pixels of a snapshot against the plain scene, above and below y = 300,
# and whether the changes only brighten (streaks and flakes are added light).
diffs() {
  PYTHONPATH="$LIB" python3 - "$SCRATCH/a/f20.png" "$1" <<'PY'
import sys
from pixels import read_png
_, _, plain = read_png(sys.argv[1])
_, _, shot = read_png(sys.argv[2])
up = down = darker = 0
for y in range(600):
    for x in range(800):
        a, b = plain[y][x], shot[y][x]
        if a != b:
            if y < 300: up += 1
            else: down += 1
            if any(q < p for p, q in zip(a, b)): darker += 1
print(up, down, darker)
PY
}
A="$SCRATCH/a"
expect_eq "$(PYTHONPATH="$LIB" python3 -c "
from pixels import read_png
_, _, r = read_png('$A/f20.png'); print('%02X%02X%02X' % r[100][100])")" 204060 "the plain scene"
read -r up down darker <<< "$(diffs "$A/f60.png")"
expect_eq "$(( up + down > 500 ))" 1 "rain streaks over the scene ($up + $down pixels)"
expect_eq "$darker" 0 "streaks only brighten"
expect_eq "$(cmp -s "$A/f60.png" "$A/f61.png" && echo same || echo differ)" differ "the rain moves while the scene is static"
expect_eq "$(diffs "$A/f110.png")" "0 0 0" "after Rain OFF the scene alone"
read -r up down darker <<< "$(diffs "$A/f220.png")"
expect_eq "$(( up > 50 ))" 1 "snow over the open upper half ($up pixels)"
expect_eq "$down" 0 "no distant snow over the closed lower half"
read -r up down darker <<< "$(diffs "$A/f300.png")"
expect_eq "$(( up + down > 200 ))" 1 "leaves over the scene ($up + $down pixels)"
finish
