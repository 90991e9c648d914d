#!/usr/bin/env bash
# A purpose-made game: a background, a tinted opaque character and a
# translucent one, then a move; snapshots show the expected pixels.
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
S="$SCRATCH/script"; P="$SCRATCH/pict"; P2="$SCRATCH/pict2"; GAME="$SCRATCH/game"
mkdir -p "$S" "$P" "$P2" "$GAME"
cp "$SOURCE_DIR"/demo/script/{num.csv,iconlist.csv,highlight.csv,name.csv,InstantChange.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$S/"
cat > "$S/main.txt" <<'TXT'
<BgSet bg.bmp>
<ChrSetARGB 1, 128, 255, 0, 0>
<ChrSet 1, blue.bmp>
<ChrSetXY 1, 100, 100>
<ChrSet 0, ghost.bmp>
<ChrSetXY 0, 300, 200>
<UpDate Normal>
<KW>
<ChrMove 1, 8, 100, 100, 500, 100>
<KW>
#
TXT
python3 "$LIB/makebmp.py" "$P/bg.bmp" 800 600 24 0x00204060
python3 "$LIB/makebmp.py" "$P2/blue.bmp" 100 100 24 0x000000FF
python3 "$LIB/makebmp.py" "$P2/ghost.bmp" 100 100 32 0x80FFFFFF
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$S" --sjis > /dev/null
"$BUILD_DIR/arctool" pack "$GAME/Pict.arc" "$P" > /dev/null
"$BUILD_DIR/arctool" pack "$GAME/Pict2.arc" "$P2" > /dev/null
for a in Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done

printf '20 click 700 50\n' > "$SCRATCH/in.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in.txt" \
  --quit-after 60 --snapshot 15:"$SCRATCH/before.png" --snapshot 55:"$SCRATCH/after.png" \
  --trace "$SCRATCH/t.txt"
expect_line "$SCRATCH/t.txt" 'UPDATE Normal' "the scene is shown"
expect_line "$SCRATCH/t.txt" 'EXEC main.txt:8 [0-9]+ <ChrMove' "the move starts after the click"

probe() {  # PNG X Y -> RRGGBB
  PYTHONPATH="$LIB" python3 -c "
import sys
from pixels import read_png
w, h, rows = read_png('$1')
r, g, b = rows[$3][$2]
print('%02X%02X%02X' % (r, g, b))"
}
B="$SCRATCH/before.png"; A="$SCRATCH/after.png"
expect_eq "$(probe "$B" 50 50)" 204060 "background"
expect_eq "$(probe "$B" 150 150)" 80007F "opaque character tinted half-way to red"
ghost=$(probe "$B" 350 250)
expect_eq "$(python3 -c "
c = bytes.fromhex('$ghost'); under = bytes.fromhex('204060')
print(all(u < x < 255 for x, u in zip(c, under)))")" True "translucent character blended over the background ($ghost)"
expect_eq "$(probe "$A" 150 150)" 204060 "the character left its start"
expect_eq "$(probe "$A" 550 150)" 80007F "the character reached its target"
expect_eq "$(probe "$A" 350 250)" "$ghost" "the other character stayed"
finish
