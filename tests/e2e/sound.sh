#!/usr/bin/env bash
# The demo's opening played headless with the mix recorded: music fades in,
# the sound effect and the voices are heard, and the trace names each sound.
source "$(dirname "$0")/lib/common.bash"
GAME="$SCRATCH/game"
mkdir -p "$GAME"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
printf '90 click 400 300\n150 click 400 300\n200 click 400 300\n' > "$SCRATCH/in.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in.txt" \
  --quit-after 260 --audio-out "$SCRATCH/mix.wav" --trace "$SCRATCH/t.txt"
T="$SCRATCH/t.txt"
expect_line "$T" '^F0 SOUND bgm01 FADEIN 01.ogg ms=2000' "music fades in"
expect_line "$T" '^F9[0-9] SOUND se01 PLAY knock.wav' "sound effect after the first click"
expect_line "$T" '^F15[0-9] SOUND voice01 PLAY hiyori_001.ogg' "first voice"
expect_line "$T" '^F20[0-9] SOUND voice02 PLAY ren_001.ogg' "second voice"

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
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in.txt" \
  --quit-after 260 --audio-out "$SCRATCH/duck.wav" --trace "$SCRATCH/t2.txt"
levels "$SCRATCH/duck.wav" > "$SCRATCH/duck.txt"
# The first voice starts at frame 152 (5.07 s): windows 45-49 before, 52-58 during.
before=$(sed -n '46,50p' "$SCRATCH/duck.txt" | sort -n | head -1)
during=$(sed -n '53,59p' "$SCRATCH/duck.txt" | sort -n | tail -1)
expect_eq "$([ "$during" -lt $((before / 10)) ] && echo yes)" yes "music ducked under the voice ($during vs $before)"
finish
