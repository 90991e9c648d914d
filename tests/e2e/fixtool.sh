#!/usr/bin/env bash
# End-to-end runs of the fix tool: the real program, headless, against a
# temporary registry file, lock folder, source folder and game folder.
source "$(dirname "$0")/lib/common.bash"

FIX="${BUILD_DIR:?BUILD_DIR not set}/fixtool"
[ -x "$FIX" ] || { echo "missing $FIX"; exit 1; }

WORK=$SCRATCH
export XDG_RUNTIME_DIR="$WORK/run"
export VELUNAR_REGISTRY="$WORK/velunar.reg"
CAPTION="『ヴェルナール』不具合修正プログラム"
CASE=setup
fail() { echo "FAIL [$CASE]: $*"; FAILS=$((FAILS + 1)); }

# Fresh folders: corrected files in fix/, an installed game in game/ whose
# archive is spelled "Script.arc".
reset() {
    CASE="$1"
    scratch_rm "$WORK/fix" "$WORK/game" "$WORK/run" "$WORK"/trace*
    mkdir -p "$WORK/fix" "$WORK/game" "$WORK/run"
    printf 'new exe' > "$WORK/fix/VELUNAR.exe"
    printf 'new script' > "$WORK/fix/script.arc"
    printf 'old exe' > "$WORK/game/VELUNAR.exe"
    printf 'old script' > "$WORK/game/Script.arc"
    printf 'INSTALL_PATH=%s/\n' "$WORK/game" > "$VELUNAR_REGISTRY"
}

run() {  # run TRACE ARGS... ; sets RC
    local trace="$1"; shift
    RC=0
    "$FIX" --headless --trace "$trace" --source "$WORK/fix" "$@" 9>&- 2>>"$WORK/stderr" || RC=$?
}

expect_content() {  # FILE CONTENT
    [ -f "$1" ] || { fail "$1 missing"; return; }
    [ "$(cat "$1")" = "$2" ] || fail "$1 holds '$(cat "$1")', expected '$2'"
}
expect_untouched() {
    expect_content "$WORK/game/VELUNAR.exe" "old exe"
    expect_content "$WORK/game/Script.arc" "old script"
}
expect_game_names() {  # exact listing of the game folder
    local got
    got=$(cd "$WORK/game" && ls -A | tr '\n' ' ')
    [ "$got" = "$1" ] || fail "game folder holds '$got', expected '$1'"
}
expect_trace() {  # TRACE EXPECTED-TEXT (a box's text may span lines; the trace writes them as \n)
    local got want
    got=$(cat "$1" 2> /dev/null || true)
    want=$(printf '%s\n' "$2" | awk 'NR > 1 && !/^F[0-9]+ / { printf "\\n%s", $0; next } NR > 1 { print "" } { printf "%s", $0 } END { print "" }')
    [ "$got" = "$want" ] || { fail "trace differs"; echo "--- got:"; echo "$got"; echo "--- expected:"; echo "$want"; }
}
expect_rc0() { [ "$RC" -eq 0 ] || fail "exit code $RC"; }

CONFIRM="F0 MSGBOX $CAPTION | 『ヴェルナール』の不具合修正作業を開始します。
このプログラムを開始する場合は、『ヴェルナール』が、
お客様のパソコンにインストールされている必要があります。

不具合修正作業を開始しても宜しいでしょうか？"
DONE="F0 MSGBOX $CAPTION | 不具合修正作業が完了しました。
『ヴェルナール』を起動しゲームをお楽しみ下さい。 -> OK"

hold() {  # hold NAME on fd 9, as the game or its launcher would
    exec 9>"$XDG_RUNTIME_DIR/$1.lock"
    flock -n 9 || fail "could not take $1"
}
release() { flock -u 9; exec 9>&-; }

# --- success: both files replaced, the installed Script.arc keeps its name
reset success
run "$WORK/trace"
expect_rc0
expect_trace "$WORK/trace" "$CONFIRM -> OK
$DONE
F0 FIXTOOL Completed"
expect_content "$WORK/game/VELUNAR.exe" "new exe"
expect_content "$WORK/game/Script.arc" "new script"
expect_game_names "Script.arc VELUNAR.exe "

# --- the game runs: refused before any question, even with the launcher up
reset game-running
hold VELUNAR_app
exec 8>"$XDG_RUNTIME_DIR/VELUNAR_menu.lock"; flock -n 8 || fail "menu lock"
run "$WORK/trace"
flock -u 8; exec 8>&-
release
expect_rc0
expect_trace "$WORK/trace" "F0 MSGBOX $CAPTION | 『ヴェルナール』が実行されています、終了後に再度当プログラムを実行して下さい。 -> OK
F0 FIXTOOL GameRunning"
expect_untouched

# --- the launcher runs
reset launcher-running
hold VELUNAR_menu
run "$WORK/trace"
release
expect_rc0
expect_trace "$WORK/trace" "F0 MSGBOX $CAPTION | 『ヴェルナール』メニューが実行されています、終了後に再度当プログラムを実行して下さい。 -> OK
F0 FIXTOOL MenuRunning"
expect_untouched

# --- a second copy leaves silently while the first waits in its confirmation
reset second-copy
"$FIX" --headless --trace "$WORK/trace1" --source "$WORK/fix" --answer-after 4000 9>&- 2>>"$WORK/stderr" &
FIRST=$!
held=0
for _ in $(seq 1 100); do
    if [ -e "$XDG_RUNTIME_DIR/VELUNAR_fix.lock" ] && ! flock -n -s "$XDG_RUNTIME_DIR/VELUNAR_fix.lock" true; then
        held=1; break
    fi
    sleep 0.05
done
[ "$held" = 1 ] || fail "first copy never took its mutex"
START=$(date +%s%N)
run "$WORK/trace2"
ELAPSED_MS=$(( ($(date +%s%N) - START) / 1000000 ))
expect_rc0
expect_trace "$WORK/trace2" "F0 FIXTOOL AlreadyRunning"
[ "$ELAPSED_MS" -lt 3000 ] || fail "second copy waited ${ELAPSED_MS} ms"
# The first has not answered yet: nothing copied so far.
expect_untouched
RC=0; wait "$FIRST" || RC=$?
expect_rc0
expect_trace "$WORK/trace1" "$CONFIRM -> OK
$DONE
F0 FIXTOOL Completed"
expect_content "$WORK/game/Script.arc" "new script"
# Released at the end: the lock file is left but nobody holds it.
flock -n "$XDG_RUNTIME_DIR/VELUNAR_fix.lock" true || fail "mutex still held after the first copy ended"

# --- script.arc missing beside the tool: its message, the exe not replaced either
reset missing-script
scratch_rm "$WORK/fix/script.arc"
run "$WORK/trace"
expect_rc0
expect_trace "$WORK/trace" "$CONFIRM -> OK
F0 MSGBOX $CAPTION | script.arcが見つかりません。 -> OK
F0 FIXTOOL FileMissing"
expect_untouched

# --- Cancel: no further box, no change (answered by --answer and by --input)
reset cancel-answer
run "$WORK/trace" --answer cancel
expect_rc0
expect_trace "$WORK/trace" "$CONFIRM -> CANCEL
F0 FIXTOOL Cancelled"
expect_untouched
reset cancel-input
printf '# the confirmation\n0 answer cancel\n' > "$WORK/input.txt"
run "$WORK/trace" --input "$WORK/input.txt"
expect_rc0
expect_trace "$WORK/trace" "$CONFIRM -> CANCEL
F0 FIXTOOL Cancelled"
expect_untouched

# --- not installed: no registry key
reset not-installed
scratch_rm "$VELUNAR_REGISTRY"
run "$WORK/trace"
expect_rc0
expect_trace "$WORK/trace" "$CONFIRM -> OK
F0 MSGBOX $CAPTION | 『ヴェルナール』がインストールされていません。 -> OK
F0 FIXTOOL NotInstalled"
expect_untouched

# --- a copy fails (a folder stands where the archive goes, which stops root
# too): the honest message, the exe stays replaced, no half-written file
reset copy-fails
scratch_rm "$WORK/game/Script.arc"; mkdir "$WORK/game/Script.arc"
run "$WORK/trace"
expect_rc0
expect_trace "$WORK/trace" "$CONFIRM -> OK
F0 MSGBOX $CAPTION | 不具合修正作業を完了できませんでした。
script.arcのコピーに失敗したため、script.arcは置き換えられていません。

置き換えたファイル：VELUNAR.exe
置き換えていないファイル：script.arc

インストール先に書き込めることを確かめて、再度当プログラムを実行して下さい。 -> OK
F0 FIXTOOL CopyFailed"
expect_content "$WORK/game/VELUNAR.exe" "new exe"
expect_game_names "Script.arc VELUNAR.exe "
[ -z "$(ls -A "$WORK/game/Script.arc")" ] || fail "something was written into the Script.arc folder"

# --- a read-only game folder (only meaningful when not running as root)
if [ "$(id -u)" != 0 ]; then
    reset read-only
    chmod a-w "$WORK/game"
    run "$WORK/trace"
    chmod u+w "$WORK/game"
    expect_rc0
    grep -qF "VELUNAR.exeのコピーに失敗したため" "$WORK/trace" || fail "no failure message"
    grep -qF "置き換えたファイル：なし" "$WORK/trace" || fail "claims a replacement"
    expect_untouched
    expect_game_names "Script.arc VELUNAR.exe "
fi

# --- the corrected files are found beside the program itself, names in any case
reset own-folder
mkdir -p "$WORK/dist"
cp "$FIX" "$WORK/dist/fixtool"
printf 'new exe' > "$WORK/dist/velunar.EXE"
printf 'new script' > "$WORK/dist/SCRIPT.ARC"
RC=0
(cd "$WORK" && "$WORK/dist/fixtool" --headless --trace "$WORK/trace" 9>&- 2>>"$WORK/stderr") || RC=$?
expect_rc0
expect_trace "$WORK/trace" "$CONFIRM -> OK
$DONE
F0 FIXTOOL Completed"
expect_content "$WORK/game/VELUNAR.exe" "new exe"
expect_content "$WORK/game/Script.arc" "new script"
expect_game_names "Script.arc VELUNAR.exe "

# --- a command line it cannot use: exit 2, nothing done
reset bad-option
RC=0
"$FIX" --headless --answer maybe --source "$WORK/fix" 2>"$WORK/err.txt" || RC=$?
[ "$RC" -eq 2 ] || fail "exit code $RC for a bad option"
grep -q "usage:" "$WORK/err.txt" || fail "no usage text"
expect_untouched
RC=0; "$FIX" --help > "$WORK/help.txt" || RC=$?
expect_rc0
grep -q -- "--source DIR" "$WORK/help.txt" || fail "help lacks --source"

if [ "$FAILS" -ne 0 ]; then
    echo "$FAILS check(s) failed"
    exit 1
fi
echo "fixtool end-to-end: all cases passed"
