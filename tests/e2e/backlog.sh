#!/usr/bin/env bash
# The backlog on the demo: ten pages read, the wheel opens it on the newest
# page, the keys, the wheel, the scroll bar's up button and the thumb scroll
# it, a voice button replays a page's voice on the backlog's own channel (and
# the recorded mix carries it), a right click closes it and the screen is
# back byte for byte; the open backlog matches its golden. Page Up and the
# menu panel's backlog button open it too; Ctrl+C hands the pages on screen
# to the clipboard (a no-op headless, traced).
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
GOLDEN="$(dirname "$0")/golden"
GAME="$SCRATCH/game"
mkdir -p "$GAME"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
run() {  # TRACE INPUT QUIT [more options]
  local trace=$1 input=$2 quit=$3
  shift 3
  rc=0
  "$VELUNAR" --headless --virtual-clock --seed 3 --game "$GAME" --start main.txt --input "$input" \
    --quit-after "$quit" --trace "$trace" "$@" > "$SCRATCH/out.txt" 2>&1 || rc=$?
  expect_eq "$rc" 0 "exit code of $(basename "$trace")"
}
pages() { for ((f = 60; f <= 700; f += 40)); do echo "$f key RETURN"; done; }

# Run 1: ten pages read and cleared, the eleventh waits; the wheel (away
# from the player) opens the backlog at frame 760 on the newest page (8). Up
# and the wheel toward the player: 7 8; the up-1 button: 7; the voice
# button of the first slot (澪's page); the thumb dragged to the top: 0; Page
# Down: 5; a right click closes; Enter goes on with the game.
{
  pages
  cat <<'IN'
760 wheel 1
770 key UP
786 wheel -1
792 click 760 45
798 move 138 84
802 click 138 84
810 down 760 400
814 move 760 112
818 up 760 112
824 key NEXT
830 move 400 300
840 rclick 400 300
860 key RETURN
IN
} > "$SCRATCH/in1.txt"
# The same without the voice click, for the mix.
grep -v ' 138 84$' "$SCRATCH/in1.txt" > "$SCRATCH/in0.txt"
run "$SCRATCH/t1.txt" "$SCRATCH/in1.txt" 880 --audio-out "$SCRATCH/mix1.wav" \
  --snapshot "759:$SCRATCH/before.png" --snapshot "806:$SCRATCH/open.png" --snapshot "842:$SCRATCH/after.png"
run "$SCRATCH/t0.txt" "$SCRATCH/in0.txt" 880 --audio-out "$SCRATCH/mix0.wav"
T="$SCRATCH/t1.txt"
expect_eq "$(grep -E '^F([0-9]|[0-9][0-9]|[0-6][0-9][0-9]|7[0-5][0-9]) PAGE w0 ' "$T" | wc -l)" 10 "ten pages read before the backlog opens"
expect_line "$T" '^F760 SCREEN backlog OPEN 9$' "the wheel opens the backlog with the nine cleared pages"
expect_eq "$(grep -oE 'SCREEN backlog SCROLL [0-9]+' "$T" | awk '{print $4}' | tr '\n' ' ')" "7 8 7 6 0 5 " \
  "scrolled by Up, the wheel, the up button, the thumb and Page Down"
expect_line "$T" '^F80[0-9] SOUND backlog03 PLAY mio_001.ogg loop=0' "the page's voice on the backlog's channel"
expect_line "$T" '^F80[0-9] SCREEN backlog VOICE 7$' "the voice of page 7 replays"
expect_line "$T" '^F842 SOUND backlog03 STOP mio_001\.ogg$' "the voice stops as the backlog closes"
expect_line "$T" '^F842 SCREEN backlog CLOSE$' "a right click closes it"
expect_line "$T" '^F860 EXEC [a-z]+\.txt:[0-9]+ 1 <WinClear>$' "the game goes on after the backlog"
expect_no_line "$T" 'PENDING' "every hook is in place"
expect_no_line "$T" '^F(7[6-9][0-9]|8[0-3][0-9]) SOUND voice0[1-8] PLAY ' "no script voice starts while the backlog is open"
PYTHONPATH="$LIB" python3 - "$SCRATCH" "$GOLDEN" > "$SCRATCH/checks.txt" <<'PY'
import array, sys, wave
from pixels import load, check_golden
scratch, golden = sys.argv[1:3]
before, after, opened = (load('%s/%s.png' % (scratch, n)) for n in ('before', 'after', 'open'))
print('%s the screen after closing equals the one before opening' % ('ok' if before.data == after.data else 'FAIL'))
ok, msg = check_golden(opened, golden + '/backlog-open.png', 8, 200)
print('%s %s' % ('ok' if ok else 'FAIL', msg))

def levels(path):
    w = wave.open(path)
    data = array.array('h', w.readframes(w.getnframes()))
    win = 4410 * 2
    return [sum(x * x for x in data[i:i + win]) for i in range(0, len(data) - win + 1, win)]
# The voice starts at frame 804 (26.8 s): windows 268-276 hear it
# over the music; before it the two recordings are the same.
with_voice, without = levels(scratch + '/mix1.wav'), levels(scratch + '/mix0.wav')
changed = sum(1 for i in range(268, 277) if with_voice[i] != without[i])
louder = sum(with_voice[268:277]) > 1.3 * sum(without[268:277])
same_before = all(with_voice[i] == without[i] for i in range(200, 267))
print('%s the mix carries the replayed voice (%d of 9 windows changed, louder: %s, same before: %s)'
      % ('ok' if changed >= 8 and louder and same_before else 'FAIL', changed, louder, same_before))
PY
[ -s "$SCRATCH/checks.txt" ] || fail "the picture and mix checks did not run"
while read -r status rest; do
  if [ "$status" = ok ]; then pass; else fail "$rest"; fi
done < "$SCRATCH/checks.txt"

# Run 2: Page Up opens it (its release scrolls five pages up, to 3); Ctrl+C
# copies the pages on screen; closed, the menu panel's backlog button (a
# right click opens the panel; the button lies at y 126-173) opens it again.
{
  pages
  cat <<'IN'
760 key PRIOR
770 keydown CONTROL
772 key C
774 keyup CONTROL
780 rclick 400 300
800 rclick 400 300
810 move 720 150
815 click 720 150
830 rclick 400 300
IN
} > "$SCRATCH/in2.txt"
run "$SCRATCH/t2.txt" "$SCRATCH/in2.txt" 860
T="$SCRATCH/t2.txt"
expect_line "$T" '^F76[0-9] SCREEN backlog OPEN 9$' "Page Up opens the backlog"
expect_line "$T" '^F76[0-9] SCREEN backlog SCROLL 3$' "the release of Page Up scrolls five pages up"
# Pages 3-7 in UTF-8: speaker names in 【】 lines, a blank line between pages.
expect_line "$T" '^F77[0-9] CLIPBOARD 318$' "Ctrl+C hands the five pages on screen to the clipboard"
expect_line "$T" '^F78[0-9] SCREEN backlog CLOSE$' "closed by a right click"
expect_line "$T" '^F81[5-9] SCREEN backlog OPEN 9$' "the menu panel's backlog button opens it"
expect_line "$T" '^F83[0-9] SCREEN backlog CLOSE$' "closed again"
expect_no_line "$T" 'PENDING' "every hook is in place"
finish
