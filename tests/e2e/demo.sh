#!/usr/bin/env bash
# The whole demo played headless, Enter pressed every 40 frames, from the
# first page to the end statement (about 6000 frames): every scene file is
# reached, every transition and effect kind the scenario uses runs, every kind
# of sound file is played, and nothing is reported to the player. Played again
# with the mix recorded, it leaves the same trace line for line.
source "$(dirname "$0")/lib/common.bash"
GAME="$SCRATCH/game"
mkdir -p "$GAME"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
# The pointer rests on the river of the spot map, so Enter picks it in the picture-mask choice.
echo "5 move 170 300" > "$SCRATCH/in.txt"
for ((f = 60; f < 8000; f += 40)); do echo "$f key RETURN" >> "$SCRATCH/in.txt"; done
play() {  # TRACE CONSOLE [more options]
  local trace=$1 console=$2
  shift 2
  "$VELUNAR" --headless --virtual-clock --seed 3 --game "$GAME" --start main.txt --input "$SCRATCH/in.txt" \
    --quit-after 8000 --trace "$trace" "$@" > "$console" 2>&1
}
code=0
play "$SCRATCH/t.txt" "$SCRATCH/out.txt" || code=$?
expect_eq "$code" 0 "exit code"
code=0
play "$SCRATCH/t-rec.txt" "$SCRATCH/out-rec.txt" --audio-out "$SCRATCH/mix.wav" || code=$?
expect_eq "$code" 0 "exit code with the mix recorded"
T="$SCRATCH/t.txt"
if diff -u "$T" "$SCRATCH/t-rec.txt" > "$SCRATCH/t.diff"; then pass; else
  fail "the trace changes when the mix is recorded"; head -20 "$SCRATCH/t.diff"; fi
expect_line "$T" '^F[0-9]+ GAME END #$' "the demo is played to its end"
for s in night s01_school s02_street s03_park s04_hill; do
  expect_line "$T" "^F[0-9]+ SCRIPT $s.txt " "scene file $s.txt is reached"
done
expect_no_line "$T" ' MSGBOX ' "no message box"
expect_no_line "$T" '^F[0-9]+ PENDING ' "every script hook is in place (no PENDING line)"
for w in "rain ON" "rain COUNT 40" "rain OFF" "snow ON" "snow OFF" "leaf ON" "leaf OFF"; do
  expect_line "$T" "^F[0-9]+ WEATHER $w" "weather: $w"
done

# Every transition kind and effect kind written in the scenario appears started in the trace.
used=$(cat "$SOURCE_DIR"/demo/script/*.txt | grep -oE '<UpDate [A-Za-z0-9]+' | awk '{print $2}' | grep -v '^Normal$' | sort -u)
for kind in Cross Cross2 Waip Blind Circle Zoom ZoomR Raster Whirl AlphaC Water NoiseC Scroll Scroll2 \
  ImageCross ImageCross2 Pattern InstantChange; do
  expect_eq "$(echo "$used" | grep -cx "$kind")" 1 "the scenario uses the transition $kind"
done
for kind in $used; do
  expect_line "$T" "^F[0-9]+ TRANSITION $kind [0-9]+ START$" "transition $kind runs"
done
expect_line "$T" 'UPDATE Circle Inside ' "Circle opening from the centre"
expect_line "$T" 'UPDATE Circle Around ' "Circle sweeping around"
effects=$(cat "$SOURCE_DIR"/demo/script/*.txt | grep -oE '<Effect [A-Za-z0-9]+' | awk '{print $2}' | sort -u)
expect_eq "$(echo $effects)" "Blur Blur2 Rotate Shake Water" "the scenario uses every effect kind"
for kind in $effects; do
  expect_line "$T" "^F[0-9]+ EFFECT $kind [0-9]+ START$" "effect $kind runs"
done

# Every decoder: Ogg music, sounds and voices, PCM and ADPCM WAVE, raw MPEG and MPEG in WAVE.
for f in 01.ogg 02.ogg 00.ogg 20.ogg 03.mp3 knock.wav click.wav rain_loop.wav windchime.mp3 windchime_mp3.wav \
  chime.ogg mio_004.wav hiyori_002.ogg ren_003.ogg; do
  expect_line "$T" "SOUND [a-z0-9]+ (PLAY|FADEIN) ${f//./\\.} " "sound $f played"
done
expect_line "$T" 'SOUND se03 FADEOUT rain_loop.wav' "the rain fades out"
expect_no_line "$SCRATCH/out.txt" '(cannot|error|Error|silent)' "nothing reported on the console"
expect_no_line "$SCRATCH/out-rec.txt" '(cannot|error|Error|silent)' "nothing reported when recording"
finish
