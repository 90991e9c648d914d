#!/usr/bin/env bash
# The demo's opening played headless: the trace names each sound whether or
# not the mix is recorded, and the two traces are the same; in the recording
# the music fades in, the sound effect and the voices are heard, and the music
# is lowered under a voice. Auto mode waits for a voice to end, recorded or not.
source "$(dirname "$0")/lib/common.bash"
GAME="$SCRATCH/game"
mkdir -p "$GAME"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
printf '90 click 400 300\n150 click 400 300\n200 click 400 300\n' > "$SCRATCH/in.txt"
play() {  # TRACE INPUT [more options]
  local trace=$1 input=$2
  shift 2
  "$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$input" \
    --quit-after 260 --trace "$trace" "$@"
}
play "$SCRATCH/t0.txt" "$SCRATCH/in.txt"
play "$SCRATCH/t.txt" "$SCRATCH/in.txt" --audio-out "$SCRATCH/mix.wav"
T="$SCRATCH/t0.txt"
expect_line "$T" '^F0 SOUND bgm01 FADEIN 01.ogg ms=2000' "music fades in"
expect_line "$T" '^F9[0-9] SOUND se01 PLAY knock.wav' "sound effect after the first click"
expect_line "$T" '^F15[0-9] SOUND voice01 PLAY hiyori_001.ogg' "first voice"
expect_line "$T" '^F20[0-9] SOUND voice02 PLAY ren_001.ogg' "second voice"
if diff -u "$SCRATCH/t0.txt" "$SCRATCH/t.txt" > "$SCRATCH/t.diff"; then pass; else
  fail "the trace changes when the mix is recorded"; head -20 "$SCRATCH/t.diff"; fi

# levels WAV: the RMS level of each 100 ms window of a 44.1 kHz 16-bit stereo recording, one a line.
levels() {
  python3 - "$1" <<'PY'
import array, sys, wave
w = wave.open(sys.argv[1])
assert w.getframerate() == 44100 and w.getnchannels() == 2 and w.getsampwidth() == 2
data = array.array('h', w.readframes(w.getnframes()))
win = 4410 * 2
for i in range(0, len(data) - win + 1, win):
    chunk = data[i:i + win]
    print(int((sum(x * x for x in chunk) / len(chunk)) ** 0.5))
PY
}
levels "$SCRATCH/mix.wav" > "$SCRATCH/levels.txt"
L="$SCRATCH/levels.txt"
n=$(wc -l < "$L")
expect_eq "$([ "$n" -ge 80 ] && echo yes)" yes "about 8.7 s recorded (got $n windows)"
early=$(sed -n 2p "$L"); full=$(sed -n 25p "$L")
expect_eq "$([ "$full" -gt 200 ] && echo yes)" yes "music audible after the fade-in (level $full)"
expect_eq "$([ "$early" -lt $((full / 4)) ] && echo yes)" yes "music quiet at the start of the fade-in ($early vs $full)"

# Ducking: with the music lowering step at 50 the music drops by 35 dB while a
# voice plays. Voices are muted (a muted voice still plays, silently), so the
# recording holds the music alone.
python3 - "$GAME/sys/system.dat" <<'PY'
import struct, sys
d = bytearray(open(sys.argv[1], 'rb').read())
d[10704:10708] = struct.pack('<i', 50)  # music lowering step while a voice plays
d[10748:10752] = struct.pack('<i', 1)   # voices muted
open(sys.argv[1], 'wb').write(d)
PY
play "$SCRATCH/t2.txt" "$SCRATCH/in.txt" --audio-out "$SCRATCH/duck.wav"
levels "$SCRATCH/duck.wav" > "$SCRATCH/duck.txt"
# The first voice starts at frame 152 (5.07 s): windows 45-49 before, 52-58 during.
before=$(sed -n '46,50p' "$SCRATCH/duck.txt" | sort -n | head -1)
during=$(sed -n '53,59p' "$SCRATCH/duck.txt" | sort -n | tail -1)
expect_eq "$([ "$during" -lt $((before / 10)) ] && echo yes)" yes "music ducked under the voice ($during vs $before)"

# Auto mode with the text shown at once: the next page comes 500 ms after a
# page, or as soon as the voices have ended on a voiced page. The first voice
# (0.8 s) streams from a one-second buffer and stops on the third refill past
# its end, 1.5 s after it starts, so its page lasts at least 45 frames whether
# the mix is recorded or not; a muted voice does not hold the page.
set_system() {  # MUTE: text speed 0, auto mode on, both auto waits 0, voice mute
  python3 - "$GAME/sys/system.dat" "$1" <<'PY'
import struct, sys
d = bytearray(open(sys.argv[1], 'rb').read())
for off, v in ((92, 0), (96, 1), (100, 0), (104, 0), (10748, int(sys.argv[2]))):
    d[off:off + 4] = struct.pack('<i', v)
open(sys.argv[1], 'wb').write(d)
PY
}
voiced_page() {  # TRACE -> frames from the first voice to the second
  local a b
  a=$(grep -Em1 ' SOUND voice01 PLAY hiyori_001' "$1" | sed -E 's/^F([0-9]+) .*/\1/')
  b=$(grep -Em1 ' SOUND voice02 PLAY ren_001' "$1" | sed -E 's/^F([0-9]+) .*/\1/')
  echo $((${b:-0} - ${a:-0}))
}
: > "$SCRATCH/none.txt"
set_system 0
play "$SCRATCH/a0.txt" "$SCRATCH/none.txt"
play "$SCRATCH/a1.txt" "$SCRATCH/none.txt" --audio-out "$SCRATCH/auto.wav"
set_system 1
play "$SCRATCH/a2.txt" "$SCRATCH/none.txt"
for t in a0 a1; do
  n=$(voiced_page "$SCRATCH/$t.txt")
  expect_eq "$([ "$n" -ge 45 ] && echo yes)" yes "auto mode waits for the voice ($t: $n frames)"
done
n=$(voiced_page "$SCRATCH/a2.txt")
expect_eq "$([ "$n" -gt 0 ] && [ "$n" -lt 30 ] && echo yes)" yes "a muted voice does not hold the page ($n frames)"
# A window without a usable sound device (SDL's dummy driver) says once that
# sound is silent and plays on with the same timing as headless.
set_system 0
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$VELUNAR" --virtual-clock --game "$GAME" --start main.txt \
  --input "$SCRATCH/none.txt" --quit-after 260 --trace "$SCRATCH/w.txt" > "$SCRATCH/w.out" 2>&1
expect_eq "$?" 0 "windowed exit code"
expect_eq "$(grep -c 'no usable sound device.*sound is silent' "$SCRATCH/w.out")" 1 "silence reported once"
if diff -u "$SCRATCH/a0.txt" "$SCRATCH/w.txt" > "$SCRATCH/w.diff"; then pass; else
  fail "a window without sound plays differently from headless"; head -20 "$SCRATCH/w.diff"; fi
finish
