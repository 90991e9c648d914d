#!/usr/bin/env bash
# The demo game played by a monkey: seeded random clicks, keys, wheel turns,
# menu commands and message-box answers, headless on the virtual clock. The
# run passes when every round of velunar exits with 0, traced no PENDING line
# (a script hook left out) and printed no AddressSanitizer, LeakSanitizer or
# UBSan report (the sanitizer build makes those reports; the ordinary build
# still catches crashes and hangs).
#
# A round starts a new game at one of the MONKEY_STARTS scripts in turn (the
# story from its beginning, and the two parts of its last chapter, where the choices are, so
# that the routes are reached in rounds this short) and lasts at most MONKEY_ROUND_FRAMES
# frames; a round ends early when the game ends or the monkey confirmed the
# quit question. Rounds follow one another until MONKEY_FRAMES frames of play
# have run for each seed. The game folder is kept between rounds, so later
# rounds start from the read-text record, system data and saves of the
# earlier ones.
#
#   MONKEY_SEEDS         seeds to play, separated by blanks (default "1")
#   MONKEY_FRAMES        frames of play per seed (default 5000)
#   MONKEY_ROUND_FRAMES  longest round (default 600; the demo played through takes about 400)
#   MONKEY_STARTS        scripts the rounds start at in turn (default "main.txt s05_finale.txt s06_spots.txt")
#   MONKEY_ROUND_TIMEOUT seconds a round may take before it counts as hung (default 120)
#   MONKEY_KEEP          folder to copy the input, trace and error output of a failed round into
#   MONKEY_EXPECT_CHOICES choices that must have been made over the seed's rounds, separated by
#                        commas, as the trace writes them (e.g. "list 1,mask 0,place 2"); the
#                        choices made are listed after each seed either way
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
SEEDS=${MONKEY_SEEDS:-1}
FRAMES=${MONKEY_FRAMES:-5000}
ROUND=${MONKEY_ROUND_FRAMES:-600}
ROUND_TIMEOUT=${MONKEY_ROUND_TIMEOUT:-120}
read -ra STARTS <<< "${MONKEY_STARTS:-main.txt s05_finale.txt s06_spots.txt}"

# Sensible sanitizer settings when the caller gave none; leaks of the system
# libraries (not ours) are suppressed by the list beside this script.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:abort_on_error=0:print_stacktrace=1:strict_string_checks=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0}

SANITIZER_REPORT='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|LeakSanitizer|AddressSanitizer:DEADLYSIGNAL'

keep() {  # keep the evidence of a failed round
  [ -n "${MONKEY_KEEP:-}" ] || return 0
  mkdir -p "$MONKEY_KEEP"
  cp "$1" "$MONKEY_KEEP/input-seed$2-from$3.txt"
  cp "$4" "$MONKEY_KEEP/trace-seed$2-from$3.txt" 2> /dev/null || true
  cp "$5" "$MONKEY_KEEP/stderr-seed$2-from$3.txt"
}

for seed in $SEEDS; do
  GAME="$SCRATCH/game-$seed"
  mkdir -p "$GAME"
  for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
  [ -d "$BUILD_DIR/demo/Movie" ] && ln -s "$BUILD_DIR/demo/Movie" "$GAME/Movie"
  python3 "$LIB/monkey_input.py" --seed "$seed" --frames "$FRAMES" --out "$SCRATCH/input-$seed.txt" \
    || { fail "seed $seed: generating the input"; continue; }

  played=0
  rounds=0
  ended=0
  while [ "$played" -lt "$FRAMES" ]; do
    length=$((FRAMES - played))
    [ "$length" -gt "$ROUND" ] && length=$ROUND
    # This round's events: those from frame $played on, renumbered from 0.
    awk -v from="$played" -v to=$((played + length)) \
      '/^#/ {next} $1 >= from && $1 < to {$1 = $1 - from; print}' \
      "$SCRATCH/input-$seed.txt" > "$SCRATCH/round.txt"
    T="$SCRATCH/trace.txt"
    start=${STARTS[$((rounds % ${#STARTS[@]}))]}
    E="$SCRATCH/stderr.txt"
    rm -f "$T"
    rc=0
    timeout "$ROUND_TIMEOUT" "$VELUNAR" --headless --virtual-clock --seed "$seed" --game "$GAME" \
      --start "$start" --input "$SCRATCH/round.txt" --quit-after $((length - 1)) --trace "$T" \
      > /dev/null 2> "$E" || rc=$?
    rounds=$((rounds + 1))
    where="seed $seed, round $rounds (input frames $played to $((played + length - 1)))"
    if [ "$rc" -ne 0 ] || grep -Eq "$SANITIZER_REPORT" "$E"; then
      if [ "$rc" -eq 124 ]; then
        fail "$where: no exit within $ROUND_TIMEOUT s"
      else
        fail "$where: exit code $rc"
      fi
      grep -E -A40 "$SANITIZER_REPORT" "$E" | head -80 | sed 's/^/    /'
      [ -s "$T" ] && { echo "    last trace lines:"; tail -8 "$T" | sed 's/^/    /'; }
      keep "$SCRATCH/round.txt" "$seed" "$played" "$T" "$E"
      break
    fi
    if grep -Eq '^F[0-9]+ PENDING ' "$T"; then
      fail "$where: a script hook is missing"
      grep -E '^F[0-9]+ PENDING ' "$T" | head -5 | sed 's/^/    /'
      keep "$SCRATCH/round.txt" "$seed" "$played" "$T" "$E"
      break
    fi
    if ! grep -Eq "^F[0-9]+ GAME START ${start//./\\.}\$" "$T"; then
      fail "$where: the game did not start"
      tail -8 "$T" | sed 's/^/    /'
      break
    fi
    # Frames of play: up to the end of the game or the program, whichever is first.
    last=$(grep -Em1 '^F[0-9]+ (GAME END|EXIT) ' "$T" | sed -E 's/^F([0-9]+) .*/\1/')
    if [ -z "$last" ]; then
      fail "$where: the trace has no EXIT line"
      break
    fi
    if grep -Eq '^F[0-9]+ GAME END ' "$T"; then ended=$((ended + 1)); fi
    grep -E '^F[0-9]+ CHOICE (list|mask|place) [0-9]+$' "$T" | sed -E 's/^F[0-9]+ CHOICE //' \
      >> "$SCRATCH/choices-$seed.txt" || true
    used=$((last + 1))
    [ "$used" -gt "$length" ] && used=$length
    played=$((played + used))
    pass
  done
  echo "seed $seed: $played frames in $rounds rounds, $ended of them to the end of the game"
  made=$(sort -u "$SCRATCH/choices-$seed.txt" 2> /dev/null | paste -sd, -)
  echo "seed $seed: choices made: ${made:-none}"
  if [ -n "${MONKEY_EXPECT_CHOICES:-}" ]; then
    IFS=, read -ra wanted <<< "$MONKEY_EXPECT_CHOICES"
    for c in "${wanted[@]}"; do
      if grep -qx "$c" "$SCRATCH/choices-$seed.txt" 2> /dev/null; then pass; else
        fail "seed $seed: the choice \"$c\" was never made"; fi
    done
  fi
done
finish
