#!/usr/bin/env bash
# The window remembers its zoom and place in sys/window.ini: a real window
# under Xvfb opens where the file says, --scale wins over the remembered zoom
# and is remembered in turn, a run without --scale keeps it, a headless run
# leaves the file alone, and the system data is the same as without the file.
source "$(dirname "$0")/lib/common.bash"
GAME="$SCRATCH/game"
mkdir -p "$GAME/sys"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
INI="$GAME/sys/window.ini"
run_window() {  # TRACE [options]
  local trace=$1
  shift
  SDL_VIDEODRIVER=x11 timeout -k 5 120 "$VELUNAR" --virtual-clock --seed 1 --game "$GAME" --start main.txt \
    --quit-after 40 --trace "$trace" "$@" > /dev/null 2>&1
}
if start_xvfb; then
  printf 'scale=1\nx=40\ny=30\n' > "$INI"
  rc=0; run_window "$SCRATCH/t1.txt" || rc=$?
  expect_eq "$rc" 0 "first windowed run"
  expect_eq "$(tr '\n' ' ' < "$INI")" "scale=1 x=40 y=30 " "the window opened where it was remembered"

  rc=0; run_window "$SCRATCH/t2.txt" --scale 2 || rc=$?
  expect_eq "$rc" 0 "run with --scale 2"
  expect_eq "$(grep '^scale=' "$INI")" "scale=2" "--scale is remembered"

  rc=0; run_window "$SCRATCH/t3.txt" || rc=$?
  expect_eq "$rc" 0 "run without --scale"
  expect_eq "$(grep '^scale=' "$INI")" "scale=2" "the remembered zoom is kept"
  stop_xvfb
else
  fail "no X server for the window"
fi
cp "$INI" "$SCRATCH/ini.before"
cp "$GAME/sys/system.dat" "$SCRATCH/system.windowed"
"$VELUNAR" --headless --virtual-clock --seed 1 --game "$GAME" --start main.txt --quit-after 40 \
  > /dev/null 2>&1
cmp -s "$INI" "$SCRATCH/ini.before" && pass || fail "a headless run changed window.ini"
cmp -s "$GAME/sys/system.dat" "$SCRATCH/system.windowed" && pass ||
  fail "the system data differs between the windowed and the headless run"
finish
