#!/usr/bin/env bash
# Start-up and footprint of the whole program on the demo game: timed runs of
# build/velunar, each measure taken RUNS times (default 3) and its median shown.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]
#
# Measures (a private Xvfb server for the window rows):
#   first frame, headless     start until the first frame is shown and the program
#                              has ended through its normal shutdown (--quit-after 0)
#   first frame, window       the same with a real window
#   peak memory, whole demo   peak resident size of the headless demo played to its
#                              end (Enter every 40 frames, as the demo e2e test does)
#   peak memory, first page   peak resident size with a window, ended on the frame
#                              the first page starts waiting
#   CPU per frame, window     user + system time of 600 frames with a window and the
#                              virtual clock (no sleeping), less that of frame 0 alone,
#                              divided by 600
#   idle CPU, window          share of one core used over 10 s while the first page
#                              waits, from 1 s after its text is all shown (real clock, nothing pressed)
# Wall times are the elapsed time of the whole process; the machine's other load
# shows in them, hence the medians.
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
RUNS=${2:-3}
VELUNAR="$BUILD_DIR/velunar"
[ -x "$VELUNAR" ] || { echo "no $VELUNAR" >&2; exit 1; }
[ -f "$BUILD_DIR/demo/Script.arc" ] || { echo "no demo game in $BUILD_DIR/demo" >&2; exit 1; }
command -v /usr/bin/time > /dev/null 2>&1 || [ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/velunar-startup.XXXXXX")
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2> /dev/null && wait "$XVFB_PID" 2> /dev/null
  case "$WORK" in /*/velunar-startup.*) rm -rf -- "$WORK" ;; esac
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run" VELUNAR_REGISTRY="$WORK/registry.reg"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=dummy

# A fresh game folder per run (saves and settings start empty every time).
new_game() {
  local g="$WORK/game"
  rm -rf -- "$g"
  mkdir -p "$g"
  for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$g/$a.arc"; done
  echo "$g"
}

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
now_ns() { date +%s%N; }
# On-CPU nanoseconds of every thread of a process (the scheduler's own count;
# /proc/PID/stat counts 10 ms ticks, too coarse for a process that is nearly idle).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{s += $1} END {printf "%.0f", s}'; }

# run_timed OUT -- command...: elapsed seconds, peak KiB, user+system seconds
# (one line "wall kib cpu" in OUT).
run_timed() {
  local out=$1
  shift
  local t0 t1
  t0=$(now_ns)
  /usr/bin/time -f "%M %U %S" -o "$WORK/time.txt" "$@" > "$WORK/console.txt" 2>&1 || {
    echo "run failed: $*" >&2
    sed 's/^/    /' "$WORK/console.txt" | head -20 >&2
    exit 1
  }
  t1=$(now_ns)
  read -r kib user sys < <(tail -1 "$WORK/time.txt")
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f", (b - a) / 1e9}') $kib $(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.3f", u + s}')" > "$out"
}

start_xvfb() {
  command -v Xvfb > /dev/null || return 1
  local fifo="$WORK/xvfb.fd" n=""
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$fifo" > "$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  read -r -t 20 n < "$fifo" || true
  [ -n "$n" ] || return 1
  export DISPLAY=":$n" SDL_VIDEODRIVER=x11
}

# The demo played to its end, as the demo e2e test plays it.
{
  echo "5 move 170 300"
  for ((f = 60; f < 8000; f += 40)); do echo "$f key RETURN"; done
} > "$WORK/demo-input.txt"
: > "$WORK/none.txt"

declare -A results
add() { results[$1]+="$2"$'\n'; }
pick() { printf '%s' "${results[$1]}" | median; }

# The frame the first page of main.txt waits on (headless, virtual clock).
g=$(new_game)
"$VELUNAR" --headless --virtual-clock --seed 3 --game "$g" --start main.txt --quit-after 300 \
  --trace "$WORK/first.txt" > /dev/null 2>&1
first_wait=$(grep -m1 -oE '^F[0-9]+ WAIT' "$WORK/first.txt" | grep -oE '[0-9]+' || true)
[ -n "$first_wait" ] || { echo "the first page never waits" >&2; exit 1; }

have_x=0
start_xvfb && have_x=1 || echo "no X server: the window rows are left out" >&2

for ((i = 0; i < RUNS; ++i)); do
  run_timed "$WORK/r" "$VELUNAR" --headless --game "$(new_game)" --quit-after 0
  read -r wall kib cpu < "$WORK/r"; add first_headless "$wall"; add first_headless_cpu "$cpu"
  run_timed "$WORK/r" "$VELUNAR" --headless --virtual-clock --seed 3 --game "$(new_game)" --start main.txt \
    --input "$WORK/demo-input.txt" --quit-after 8000
  read -r wall kib cpu < "$WORK/r"; add peak_demo "$kib"; add demo_wall "$wall"
  if [ "$have_x" = 1 ]; then
    run_timed "$WORK/r" "$VELUNAR" --game "$(new_game)" --quit-after 0
    read -r wall kib cpu0 < "$WORK/r"; add first_window "$wall"; add first_window_cpu "$cpu0"
    run_timed "$WORK/r" "$VELUNAR" --virtual-clock --seed 3 --game "$(new_game)" --start main.txt \
      --quit-after "$first_wait"
    read -r wall kib cpu < "$WORK/r"; add peak_page "$kib"
    run_timed "$WORK/r" "$VELUNAR" --virtual-clock --seed 3 --game "$(new_game)" --start main.txt --quit-after 0
    read -r wall kib cpu0 < "$WORK/r"
    run_timed "$WORK/r" "$VELUNAR" --virtual-clock --seed 3 --game "$(new_game)" --start main.txt \
      --input "$WORK/demo-input.txt" --quit-after 600
    read -r wall kib cpu < "$WORK/r"
    add frame_cpu "$(awk -v a="$cpu" -v b="$cpu0" 'BEGIN {printf "%.3f", (a - b) * 1000 / 600}')"
    # Idle: wait until the first page is complete (its PAGE line: the text has
    # all been shown and the click is awaited), then count the ticks of 10 s.
    g=$(new_game)
    # (A fresh trace each run: the last run's would show its PAGE line at once.)
    rm -f "$WORK/idle.txt"
    "$VELUNAR" --seed 3 --game "$g" --start main.txt --trace "$WORK/idle.txt" > /dev/null 2>&1 &
    pid=$!
    for ((k = 0; k < 200; ++k)); do
      grep -q ' PAGE ' "$WORK/idle.txt" 2> /dev/null && break
      sleep 0.1
    done
    sleep 1
    t0=$(cpu_ns "$pid")
    sleep 10
    t1=$(cpu_ns "$pid")
    kill -TERM "$pid"
    wait "$pid" || true
    add idle_cpu "$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.2f", (b - a) / 1e9 / 10 * 100}')"
  fi
done

printf '%-44s %s\n' "measure (median of $RUNS)" "value"
printf '%-44s %s s (CPU %s s)\n' "time to first frame, headless" "$(pick first_headless)" "$(pick first_headless_cpu)"
printf '%-44s %s MiB\n' "peak memory, headless whole demo" \
  "$(awk -v k="$(pick peak_demo)" 'BEGIN {printf "%.1f", k / 1024}')"
printf '%-44s %s s\n' "headless whole demo, elapsed (virtual clock)" "$(pick demo_wall)"
if [ "$have_x" = 1 ]; then
  printf '%-44s %s s (CPU %s s)\n' "time to first frame, window" "$(pick first_window)" "$(pick first_window_cpu)"
  printf '%-44s %s MiB\n' "peak memory, window, first page (F$first_wait)" \
    "$(awk -v k="$(pick peak_page)" 'BEGIN {printf "%.1f", k / 1024}')"
  printf '%-44s %s ms\n' "CPU per frame, window (600 frames)" "$(pick frame_cpu)"
  printf '%-44s %s %%\n' "idle CPU, window, first page waiting (10 s)" "$(pick idle_cpu)"
fi
