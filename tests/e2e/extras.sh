#!/usr/bin/env bash
# The extras menu on the demo, after both endings: the system data is made by
# playing the last scene file to each ending headless (the hill with Hiyori,
# then the river with Ren). Then the title, now with its extras item, opens
# the gallery with the two ending pictures unlocked; one is viewed; a replay
# scene runs to its end and comes back to the replay page; a track of the
# music room plays (mix recorded).
source "$(dirname "$0")/lib/common.bash"
GAME="$SCRATCH/game"
mkdir -p "$GAME"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
ln -s "$BUILD_DIR/demo/Movie" "$GAME/Movie"
frame_of() {  # TRACE REGEX -> frame number of the first matching line
  grep -Em1 -- "$2" "$1" | sed -E 's/^F([0-9]+) .*/\1/'
}
ending() {  # NAME FRAMES "X Y"...: clicks at the points in turn, every 10 frames
  local name=$1 frames=$2
  shift 2
  local points=("$@") k=0
  : > "$SCRATCH/in-$name.txt"
  for ((f = 20; f < frames - 20; f += 10)); do
    echo "$f click ${points[$((k % ${#points[@]}))]}" >> "$SCRATCH/in-$name.txt"
    k=$((k + 1))
  done
  local rc=0
  "$VELUNAR" --headless --virtual-clock --seed 1 --game "$GAME" --start s06_spots.txt \
    --input "$SCRATCH/in-$name.txt" --quit-after "$frames" --trace "$SCRATCH/t-$name.txt" \
    > "$SCRATCH/out-$name.txt" 2>&1 || rc=$?
  expect_eq "$rc" 0 "$name: exit code"
}
# The hill spot (620, 120) lies on Hiyori's plate of the place choice too.
ending ud 900 "620 120"
expect_line "$SCRATCH/t-ud.txt" '<Mov g_UD_END, 1>' "the hill with Hiyori reaches the best ending"
expect_line "$SCRATCH/t-ud.txt" 'GAME END #$' "the first ending is played to its end"
# The river (170, 300), then Ren's plate (531, 249), which is on no spot.
ending uf 900 "170 300" "531 249"
expect_line "$SCRATCH/t-uf.txt" '<Mov g_UF_END, 1>' "the river with Ren reaches the other ending"
expect_line "$SCRATCH/t-uf.txt" 'GAME END #$' "the second ending is played to its end"

# The title with its extras item (level 2), then the extras.
#   F117 item 3 (extras: the click comes up two frames after it is scripted); the extras fade in over 1000 ms
#   gallery slot 5 (ev_05, seen in the best ending), a click ends the viewing
#   the replay mode; slot 1 (mem_uf, "○", open by g_UF_END) runs to its end
#   the music room; track 2
cat > "$SCRATCH/in.txt" << 'EOF'
112 move 40 160
115 click 40 160
170 move 200 200
175 click 200 200
215 click 400 300
260 click 600 570
300 click 200 100
360 click 700 300
400 click 700 300
440 click 700 300
480 click 700 300
560 click 350 570
600 click 100 170
EOF
T="$SCRATCH/t.txt"
rc=0
"$VELUNAR" --headless --virtual-clock --seed 1 --game "$GAME" --input "$SCRATCH/in.txt" --quit-after 700 \
  --trace "$T" --audio-out "$SCRATCH/mix.wav" --snapshot 200:"$SCRATCH/view.png" \
  --snapshot 255:"$SCRATCH/gallery.png" > "$SCRATCH/out.txt" 2>&1 || rc=$?
expect_eq "$rc" 0 "exit code"
expect_line "$T" '^F117 SCREEN title ITEM 3$' "the title shows the extras item"
expect_line "$T" 'SCREEN extras OPEN$' "the extras open"
expect_line "$T" 'SCREEN extras MODE gallery 0 0$' "on the first gallery page"
expect_line "$T" 'SOUND bgm01 PLAY 20\.ogg' "the extras' own music"
expect_line "$T" 'SCREEN extras VIEW 5 0$' "gallery record 5 (ev_05) is viewed"
expect_no_line "$T" 'SCREEN extras VIEW [0-3] ' "the pictures of scenes not played stay locked"
expect_line "$T" 'SCREEN extras MODE replay 0 0$' "the replay page"
expect_line "$T" 'SCREEN extras REPLAY mem_uf\.txt$' "a replay starts"
expect_line "$T" 'GAME START mem_uf\.txt$' "the replay game starts"
expect_line "$T" 'GAME END #$' "the replay runs to its end"
ended=$(frame_of "$T" 'GAME END #$')
back=$(awk -v e="${ended:-999999}" '/SCREEN extras MODE/ { f = substr($1, 2) + 0; if (f >= e) { print; exit } }' "$T")
expect_eq "${back#F* }" "SCREEN extras MODE replay 0 0" "back from the replay on the same mode, character and page"
expect_eq "$(grep -c 'SCREEN extras OPEN$' "$T")" 2 "the extras open again after the replay"
expect_eq "$(grep -c 'SCREEN title OPEN$' "$T")" 1 "the title menu is not shown in between"
expect_line "$T" 'SCREEN extras MODE music 0 0$' "the music room"
expect_line "$T" 'SCREEN extras TRACK 2$' "track 2 chosen"
expect_line "$T" 'SOUND bgm01 PLAY 02\.ogg' "track 2 plays"
expect_no_line "$T" ' MSGBOX ' "no message box"

# The viewed picture fills the screen: the snapshot is ev_05 itself.
LIB="$(dirname "$0")/lib"
expect_eq "$(PYTHONPATH="$LIB" python3 -c "
from pixels import read_png, read_bmp
_, _, shot = read_png('$SCRATCH/view.png')
_, _, pic = read_bmp('$BUILD_DIR/demo-assets/pict/ev_05.bmp')
print(sum(shot[y][x][:3] != pic[y][x][:3] for y in range(0, 600, 7) for x in range(0, 800, 7)))")" 0 \
  "the viewer shows the whole picture"

# The gallery page: the thumbnails of the unlocked slots 4 and 5 (row 1 of
# cg_sum1-1.bmp), a lock over the locked slot 0.
expect_eq "$(PYTHONPATH="$LIB" python3 -c "
from pixels import read_png, read_bmp
_, _, shot = read_png('$SCRATCH/gallery.png')
_, _, sheet = read_bmp('$BUILD_DIR/demo-assets/pict/cg_sum1-1.bmp')
def same(x0, y0, sx, sy):
    return all(shot[y0 + y][x0 + x][:3] == sheet[sy + y][sx + x][:3] for y in range(90) for x in range(120))
print(same(20, 164, 0, 90), same(151, 164, 120, 90), same(20, 67, 0, 0))")" "True True False" \
  "unlocked thumbnails drawn, the locked slot covered"

# The track is heard: against the same run without the track chosen, the
# recording is the same up to the click and differs from then on.
grep -v ' click 100 170$' "$SCRATCH/in.txt" > "$SCRATCH/in-notrack.txt"
rc=0
"$VELUNAR" --headless --virtual-clock --seed 1 --game "$GAME" --input "$SCRATCH/in-notrack.txt" \
  --quit-after 700 --trace "$SCRATCH/t-notrack.txt" --audio-out "$SCRATCH/mix-notrack.wav" \
  > "$SCRATCH/out-notrack.txt" 2>&1 || rc=$?
expect_eq "$rc" 0 "exit code without the track"
started=$(frame_of "$T" 'SOUND bgm01 PLAY 02\.ogg')
expect_eq "$(python3 - "$SCRATCH/mix.wav" "$SCRATCH/mix-notrack.wav" "${started:-0}" << 'PY'
import array, sys, wave
def read(path):
    w = wave.open(path)
    return array.array('h', w.readframes(w.getnframes()))
a, b = read(sys.argv[1]), read(sys.argv[2])
cut = int(int(sys.argv[3]) * 1000 / 30 * 44.1) * 2
before = a[:cut - 4410] == b[:cut - 4410]
after = a[cut + 44100:cut + 88200]
other = b[cut + 44100:cut + 88200]
level = int((sum(x * x for x in after) / max(1, len(after))) ** 0.5)
diff = sum(1 for x, y in zip(after, other) if x != y)
print(before, level > 200, diff > len(after) // 2)
PY
)" "True True True" "the track is heard from its click on (same mix before, another after)"
finish
