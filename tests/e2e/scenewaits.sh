#!/usr/bin/env bash
# Purpose-made games around what the script waits for and what the screen
# shows meanwhile:
#  - a MoviePlay whose file is missing leaves nothing behind: the transition
#    that follows still holds the script until it ends;
#  - the short cross-fade of a window command shows the committed scene: scene
#    commands not yet shown by an UpDate stay invisible.
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
GAME="$SCRATCH/game"
mkdir -p "$GAME"
for a in Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
"$BUILD_DIR/arctool" extract "$BUILD_DIR/demo/Pict.arc" "$SCRATCH/pict" bg_room.bmp bg_corridor.bmp > /dev/null ||
  fail "extracting the backgrounds"

game() {  # NAME SCRIPT: packs a script archive holding main.txt
  local dir="$SCRATCH/$1"
  mkdir -p "$dir"
  cp "$SOURCE_DIR"/demo/script/{num.csv,iconlist.csv,highlight.csv,name.csv,InstantChange.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$dir/"
  printf '%s' "$2" > "$dir/main.txt"
  "$BUILD_DIR/arctool" pack "$SCRATCH/$1.arc" "$dir" --sjis > /dev/null || fail "packing $1"
}
run() {  # NAME FRAMES [options]
  local name=$1 frames=$2; shift 2
  ln -sf "$SCRATCH/$name.arc" "$GAME/Script.arc"
  "$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --quit-after "$frames" \
    --trace "$SCRATCH/t-$name.txt" "$@" > /dev/null 2>&1
}
frame_of() {  # TRACE REGEX: frame number of the first matching line
  grep -Em1 -- "$2" "$1" | sed -E 's/^F([0-9]+) .*/\1/'
}

# --- a failed movie, then a transition -------------------------------------
game movie '<BgSet bg_room.bmp>
<UpDate Normal>
<BgSet bg_corridor.bmp>
<MoviePlay missing.mpg>
<UpDate Cross, 1000>
頁<KW>
#
'
run movie 90
T="$SCRATCH/t-movie.txt"
expect_line "$T" 'MSGBOX ERROR \| ムービーファイルが見当たりません' "the missing movie is reported"
start=$(frame_of "$T" '^F[0-9]+ TRANSITION Cross 1000 START$')
end=$(frame_of "$T" '^F[0-9]+ TRANSITION Cross 1000 END$')
after=$(frame_of "$T" '^F[0-9]+ EXEC main\.txt:[0-9]+ [0-9]+ 頁$')
if [ -n "$start" ] && [ -n "$end" ] && [ -n "$after" ]; then
  expect_eq "$([ "$end" -gt $((start + 5)) ] && echo long)" long "the transition runs its time ($start-$end)"
  expect_eq "$([ "$after" -ge "$end" ] && echo held)" held \
    "the script waits for the transition after the failed movie (text at F$after, Cross ends at F$end)"
else
  fail "transition or text missing from the trace (start '$start' end '$end' after '$after')"
fi

# --- the window's cross-fade over a scene with commands pending ----------------
game fade '<BgSet bg_room.bmp>
<UpDate Normal>
<BgSet bg_corridor.bmp>
<WinFrame ON>
頁<KW>
#
'
run fade 40 --snapshot 6:"$SCRATCH/fade-mid.png" --snapshot 30:"$SCRATCH/fade-end.png"
T="$SCRATCH/t-fade.txt"
expect_line "$T" '^F[0-9]+ TRANSITION Cross 100 START$' "WinFrame fades the screen in"
compare() {  # PNG BMP: sampled pixels above the message window that differ
  PYTHONPATH="$LIB" python3 - "$1" "$2" <<'PY'
import sys
from pixels import read_bmp, read_png
w, h, shot = read_png(sys.argv[1])
bw, bh, pic = read_bmp(sys.argv[2])
print(sum(1 for y in range(0, 430, 7) for x in range(0, 800, 7) if shot[y][x] != pic[y][x]))
PY
}
for png in fade-mid fade-end; do
  if [ -s "$SCRATCH/$png.png" ]; then
    expect_eq "$(compare "$SCRATCH/$png.png" "$SCRATCH/pict/bg_room.bmp")" 0 \
      "$png: the committed scene stays; the pending background waits for its UpDate"
  else
    fail "no snapshot $png"
  fi
done
finish
