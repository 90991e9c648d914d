#!/usr/bin/env bash
# A small test game played headless from its first statement: loops, calls,
# conditions, arithmetic, click waits, skip over read pages, and what
# persists between two runs (read-text record, system variables).
source "$(dirname "$0")/lib/common.bash"
SRC="$SCRATCH/script"
GAME="$SCRATCH/game"
mkdir -p "$SRC" "$GAME"
cp "$SOURCE_DIR"/tests/script/fixtures/flowgame/* "$SRC/"
cp "$SOURCE_DIR"/demo/script/{iconlist.csv,highlight.csv,name.csv,InstantChange.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$SRC/"
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$SRC" --sjis > /dev/null || fail "packing the test game"
for a in Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done

# First run: every page read by a click.
: > "$SCRATCH/clicks.txt"
for f in 10 20 30 40 50 60 70 80; do echo "$f click 400 300" >> "$SCRATCH/clicks.txt"; done
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/clicks.txt" \
  --quit-after 100 --trace "$SCRATCH/t1.txt"
T="$SCRATCH/t1.txt"
expect_line "$T" '^F0 GAME START main.txt$' "game starts"
expect_eq "$(grep -c 'EXEC main.txt:[0-9]* 1 <Inc count>' "$T")" 5 "the loop runs five times"
expect_line "$T" 'EXEC main.txt:[0-9]+ 16 <JumpR sub, sub.txt>' "call into the other script"
expect_line "$T" 'EXEC sub.txt:[0-9]+ 16 <Return>' "return from the call"
expect_line "$T" 'EXEC main.txt:[0-9]+ 16 <Ifs sub.txt, done, total==30, &, g_seen==1>' "both conditions hold"
expect_no_line "$T" '失敗' "the failure branch is not taken"
expect_line "$T" 'EXEC sub.txt:[0-9]+ 21 #' "the end statement"
expect_line "$T" '^F[0-9]+ GAME END #$' "game ends"
expect_eq "$(grep -c '^F[0-9]* WAIT KW$' "$T")" 3 "three click waits"
# Each wait is released by the click of its own frame, not earlier.
expect_line "$T" '^F12 INPUT WM_LBUTTONUP 400 300$' "first click: move, down and up take a frame each"
expect_eq "$(awk '/WAIT KW/ {print $1; exit}' "$T")" "F0" "first page waits from the start"

# System variables persist in system.dat at their index; game variables do not.
SYS="$GAME/sys/system.dat"
expect_eq "$(stat -c %s "$SYS")" 34816 "system data written"
val() { od -An -t d4 -j $((26796 + 4 * $1)) -N 4 "$SYS" | tr -d ' '; }
expect_eq "$(val 2)" 1 "g_seen stored at its index"
expect_eq "$(val 1)" 0 "game variable total not stored"

# Second run: Ctrl held from frame 3 skips the pages read in the first run,
# with no click, and stops at the last page: a click wait followed by the end
# statement has no read mark of its own, so that page always counts as unread.
printf '3 keydown CONTROL\n' > "$SCRATCH/skip.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/skip.txt" \
  --quit-after 60 --trace "$SCRATCH/t2.txt"
T="$SCRATCH/t2.txt"
expect_line "$T" '^F3 MODE skip on$' "skip mode on"
expect_line "$T" 'EXEC main.txt:10 2 <KW>' "the read second page is passed"
expect_line "$T" 'EXEC sub.txt:6 2 <KW>' "skip reaches the last page"
expect_eq "$(grep -c 'MODE skip off' "$T")" 1 "skip stops once"
expect_eq "$(grep -B1 'MODE skip off' "$T" | head -1 | sed 's/^F[0-9]* //')" "EXEC sub.txt:6 2 <KW>" "skip stops at the last page"
expect_no_line "$T" 'GAME END' "the last page waits for the player"

finish
