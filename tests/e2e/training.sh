#!/usr/bin/env bash
# The demo's training interlude (training.txt), headless on the virtual clock,
# played by clicks: three days, each a command page (PlayStart) whose choice
# the script branches on through SEL_PID, then the day's result page
# (PlayEnd) blinking the changes. Day 1 takes row 3 (a walk, SEL_PID 3), day
# 2 clicks a row that is not offered and then row 4 (cooking, SEL_PID 4), day
# 3 takes the end button (a day off, SEL_PID 11). The other clicks land on
# empty screen, where the command page ignores them.
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
GAME="$SCRATCH/game"
mkdir -p "$GAME"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done

IN="$SCRATCH/in.txt"
{
  # Clicks on empty screen every 20 frames (text pages and date pages), none
  # while day 1's result page blinks so that it closes by itself.
  for ((f = 40; f < 700; f += 20)); do
    if ((f < 185 || f >= 240)); then echo "$f click 700 500"; fi
  done
  echo "141 click 500 217"  # day 1: row 3
  echo "315 click 500 217"  # day 2: row 3 is not offered
  echo "321 click 500 232"  # day 2: row 4
  echo "461 click 500 390"  # day 3: the end button
} | sort -n > "$IN"
rc=0
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start training.txt --input "$IN" \
  --quit-after 700 --trace "$SCRATCH/t.txt" --snapshot 135:"$SCRATCH/command.png" \
  --snapshot 208:"$SCRATCH/result-on.png" --snapshot 216:"$SCRATCH/result-off.png" \
  > "$SCRATCH/out.txt" 2>&1 || rc=$?
expect_eq "$rc" 0 "exit code"
T="$SCRATCH/t.txt"
expect_eq "$(grep -cE '^F[0-9]+ SCREEN training OPEN command$' "$T")" 3 "three command pages"
expect_eq "$(grep -cE '^F[0-9]+ SCREEN training OPEN result$' "$T")" 2 "two result pages (no result on the day off)"
expect_eq "$(grep -cE '^F[0-9]+ SCREEN training CLOSE$' "$T")" 5 "every page closes"
expect_eq "$(grep -oE 'SCREEN training CHOOSE [0-9]+$' "$T" | tr '\n' ' ')" \
  "SCREEN training CHOOSE 3 SCREEN training CHOOSE 4 SCREEN training CHOOSE 11 " "the choices in order"
expect_line "$T" 'PAGE w0 .*ひよりと川辺を散歩した' "day 1: row 3 takes the walk"
expect_no_line "$T" 'PAGE w0 .*(剣を振っていた|書庫で本を読んだ)' "day 1: no other branch"
expect_line "$T" 'PAGE w0 .*台所で夕飯をこしらえた' "day 2: row 4 takes the cooking"
expect_no_line "$T" 'PAGE w0 .*裏山を駆けまわった' "day 2: no other branch"
expect_line "$T" 'PAGE w0 .*お昼寝しよう' "day 3: the end button gives the day off"
expect_no_line "$T" 'PAGE w0 .*(座禅を組んだ|月に向かって歌った)' "day 3: no other branch"
expect_line "$T" '^F[0-9]+ GAME END #$' "played to the end"
# Day 1's result page closes by itself: four ticks after it appeared.
opened=$(grep -m1 -oE '^F[0-9]+ SCREEN training OPEN result' "$T" | grep -oE '^F[0-9]+' | tr -d F)
closed=$(awk -v o="$opened" '/SCREEN training CLOSE$/ { f = substr($1, 2) + 0; if (f > o) { print f; exit } }' "$T")
[ $((closed - opened)) -ge 50 ] && [ $((closed - opened)) -le 70 ] && pass ||
  fail "day 1's result page closes by itself after about 2 s in all (opened F$opened, closed F$closed)"

compare() {  # A B X0 Y0 X1 Y1 -> number of differing pixels in the box
  PYTHONPATH="$LIB" python3 -c "
from pixels import read_png
_, _, a = read_png('$1')
_, _, b = read_png('$2')
print(sum(1 for y in range($4, $6) for x in range($3, $5) if a[y][x][:3] != b[y][x][:3]))"
}
# The command rows are drawn in command mode only; the stamina change blinks.
rows=$(compare "$SCRATCH/command.png" "$SCRATCH/result-off.png" 474 161 564 192)
[ "$rows" -gt 100 ] && pass || fail "the offered command rows are drawn on the command page ($rows pixels)"
blink=$(compare "$SCRATCH/result-on.png" "$SCRATCH/result-off.png" 518 116 562 140)
[ "$blink" -gt 20 ] && pass || fail "the stamina change blinks on the result page ($blink pixels)"
still=$(compare "$SCRATCH/result-on.png" "$SCRATCH/result-off.png" 0 400 800 600)
expect_eq "$still" 0 "nothing else changes while the numbers blink"
finish
