#!/usr/bin/env bash
# The player's files of a game folder that cannot be written: a quick save made
# while the folder was writable is carried over to the per-user data folder
# ($XDG_DATA_HOME/velunar/<game id>/) and loaded from there; the next quick
# save, the system data, the read-text record and the settings file land there
# and the game folder stays exactly as it was. --data-dir forces a place.
#
# The folder is made truly read-only, root included: a read-only bind mount in
# a private mount namespace when we are root and may mount, else the run as an
# unprivileged user (setpriv), else (not root) plain permission bits. A probe
# write under the same conditions must fail, or the test fails.
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
S="$SCRATCH/script"; GAME="$SCRATCH/game"
export XDG_DATA_HOME="$SCRATCH/data-home"
mkdir -p "$S" "$GAME" "$XDG_DATA_HOME"
chmod 777 "$SCRATCH" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"

# How to run with the game folder read-only; the probe must fail under it.
MODE=""
if [ "$(id -u)" -ne 0 ]; then
  MODE=perm
  run_ro() { "$@"; }
elif unshare -m --propagation private bash -c \
  'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1"' _ "$GAME" 2> /dev/null; then
  MODE=mount
  run_ro() { unshare -m --propagation private bash -c \
    'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' _ "$GAME" "$@"; }
elif command -v setpriv > /dev/null; then
  # The unprivileged user may not reach the build tree: the program and the
  # archives are copied into the scratch folder.
  MODE=setpriv
  mkdir -p "$SCRATCH/bin"
  cp "$VELUNAR" "$SCRATCH/bin/velunar"
  VELUNAR="$SCRATCH/bin/velunar"
  run_ro() { setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$SCRATCH" "$@"; }
fi

cp "$SOURCE_DIR"/demo/script/{num.csv,iconlist.csv,highlight.csv,name.csv,InstantChange.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$S/"
for a in Pict Pict2 Bgm Se Voice; do
  if [ "$MODE" = setpriv ]; then cp "$BUILD_DIR/demo/$a.arc" "$GAME/"; else ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; fi
done
cat > "$S/main.txt" <<'TXT'
<SceneSet 第一話>
<SystemIcon ON>
<BgSet bg_room.bmp>
<UpDate Normal>
<WinFrame ON>
一ページ目。<KW>
<WinClear>
<BgSet bg_night_sky.bmp>
<UpDate Normal>
二ページ目。<KW>
<WinClear>
三ページ目。<KW>
#
TXT
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$S" --sjis > /dev/null || fail "packing the script"

# Run 1, writable folder: to page 2, quick save (the Qセーブ icon), quit.
printf '60 click 300 300\n120 click 650 460\n140 move 300 200\n' > "$SCRATCH/in1.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in1.txt" \
  --quit-after 160 --snapshot "150:$SCRATCH/page2.png" --trace "$SCRATCH/t1.txt" > /dev/null 2>&1
expect_line "$SCRATCH/t1.txt" '^F12[0-9] SAVE 75$' "quick save in the writable folder"
for f in save/File75.sav sys/system.dat sys/kidoku.dat sys/setting.ini; do
  [ -f "$GAME/$f" ] && pass || fail "the writable game folder has no $f"
done
expect_eq "$(ls -A "$XDG_DATA_HOME")" "" "a writable game folder keeps the player's files itself"

listing() { (cd "$1" && find . \( -type f -o -type l \) -print0 | sort -z | xargs -0 md5sum); }
listing "$GAME" > "$SCRATCH/before.txt"
[ "$MODE" = perm ] && chmod -R a-w "$GAME"

echo "read-only game folder by: ${MODE:-nothing}"
[ -n "$MODE" ] || { fail "no way to make the game folder read-only"; finish; exit 1; }
rc=0; run_ro touch "$GAME/probe" 2> /dev/null || rc=$?
expect_eq "$([ "$rc" -ne 0 ] && [ ! -e "$GAME/probe" ] && echo refused)" refused "the game folder refuses writes ($MODE)"

# Run 2, read-only: quick load (the carried-over save, page 2), on to page 3,
# quick save there.
printf '60 answer ok\n60 click 750 460\n100 move 300 200\n115 click 300 300\n170 click 650 460\n185 move 300 200\n' > "$SCRATCH/in2.txt"
rc=0
run_ro "$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in2.txt" \
  --quit-after 210 --snapshot "200:$SCRATCH/page3.png" --trace "$SCRATCH/t2.txt" \
  > /dev/null 2> "$SCRATCH/err2.txt" || rc=$?
expect_eq "$rc" 0 "the read-only run ends normally"
T="$SCRATCH/t2.txt"
expect_line "$T" '^F6[0-9] LOAD 75$' "the save made in the game folder is loaded"
expect_line "$T" '^F1[1-6][0-9] PAGE w0 \|三ページ目。$' "the loaded game goes on after page 2"
expect_line "$T" '^F17[0-9] SAVE 75$' "quick save in the read-only run"
expect_no_line "$T" 'MSGBOX .*保存できませんでした' "nothing failed to save"
ids=$(ls "$XDG_DATA_HOME/velunar" 2> /dev/null || true)
expect_eq "$(echo "$ids" | grep -cE '^[0-9a-f]{12}$')" 1 "one data folder named by the game id ($ids)"
DATA="$XDG_DATA_HOME/velunar/$(echo "$ids" | head -1)"
expect_line "$SCRATCH/err2.txt" "cannot be written; saves and settings go to $DATA/" "the player is told where the files go"
for f in save/File75.sav sys/system.dat sys/kidoku.dat sys/setting.ini; do
  [ -f "$DATA/$f" ] && pass || fail "the data folder has no $f"
done
cmp -s "$DATA/save/File75.sav" "$GAME/save/File75.sav" && fail "the new quick save did not reach the data folder" || pass
listing "$GAME" > "$SCRATCH/after.txt"
cmp -s "$SCRATCH/before.txt" "$SCRATCH/after.txt" && pass || {
  fail "the read-only game folder changed"; diff "$SCRATCH/before.txt" "$SCRATCH/after.txt" || true; }

# Run 3, read-only: the quick load now takes the data folder's save (page 3).
printf '60 answer ok\n60 click 750 460\n100 move 300 200\n' > "$SCRATCH/in3.txt"
rc=0
run_ro "$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --input "$SCRATCH/in3.txt" \
  --quit-after 130 --snapshot "120:$SCRATCH/loaded.png" --trace "$SCRATCH/t3.txt" > /dev/null 2>&1 || rc=$?
expect_eq "$rc" 0 "the second read-only run ends normally"
expect_line "$SCRATCH/t3.txt" '^F6[0-9] LOAD 75$' "quick load in the second read-only run"
PYTHONPATH="$LIB" python3 - "$SCRATCH/page3.png" "$SCRATCH/loaded.png" "$SCRATCH/page2.png" <<'PY' || fail "the load did not bring back the data folder's save"
import sys
from pixels import load
saved, loaded, old = (load(p) for p in sys.argv[1:4])
def differing(a, b):
    return sum(1 for i in range(0, len(a.data), 3) if a.data[i:i+3] != b.data[i:i+3])
print("loaded vs page 3:", differing(saved, loaded), "loaded vs page 2:", differing(old, loaded))
sys.exit(0 if differing(saved, loaded) == 0 and differing(old, loaded) > 0 else 1)
PY
[ "$MODE" = perm ] && chmod -R u+w "$GAME"

# --data-dir: a writable game folder, the files forced elsewhere.
printf '60 click 300 300\n120 click 650 460\n140 move 300 200\n' > "$SCRATCH/in4.txt"
rm -f "$GAME/save/File75.sav"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --data-dir "$SCRATCH/forced" --start main.txt \
  --input "$SCRATCH/in4.txt" --quit-after 160 --trace "$SCRATCH/t4.txt" > /dev/null 2> "$SCRATCH/err4.txt"
expect_line "$SCRATCH/t4.txt" '^F12[0-9] SAVE 75$' "quick save with --data-dir"
[ -f "$SCRATCH/forced/save/File75.sav" ] && [ -f "$SCRATCH/forced/sys/system.dat" ] && pass ||
  fail "--data-dir did not receive the save and the system data"
[ ! -e "$GAME/save/File75.sav" ] && pass || fail "--data-dir: the save went to the game folder"
expect_no_line "$SCRATCH/err4.txt" 'cannot be written' "a forced place needs no explanation"
finish
