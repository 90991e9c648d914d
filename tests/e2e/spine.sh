#!/usr/bin/env bash
# Start-up refusals, scripted input one message per frame, quit paths.
source "$(dirname "$0")/lib/common.bash"
# A private copy of the demo game (archives linked, sys/ and save/ our own).
GAME="$SCRATCH/game"
mkdir -p "$GAME/sys" "$GAME/save"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done

# Not installed: no registry, no --game.
rc=0; "$VELUNAR" --headless --virtual-clock --trace "$SCRATCH/t1.txt" || rc=$?
expect_eq "$rc" 1 "exit code when not installed"
expect_line "$SCRATCH/t1.txt" '^F0 MSGBOX 『ヴェルナール』 \| 『ヴェルナール』がインストールされていません。 -> OK$' "not-installed message"
expect_line "$SCRATCH/t1.txt" '^F0 EXIT 1$' "exit line"

# Registry written by --install, but one value missing: still not installed.
"$VELUNAR" --install "$GAME" > /dev/null
expect_line "$VELUNAR_REGISTRY" "^INSTALL_PATH=$GAME/\$" "install writes INSTALL_PATH"
grep -v '^MEDIA_TYPE=' "$VELUNAR_REGISTRY" > "$SCRATCH/r" && mv "$SCRATCH/r" "$VELUNAR_REGISTRY"
rc=0; "$VELUNAR" --headless --virtual-clock --trace "$SCRATCH/t2.txt" || rc=$?
expect_eq "$rc" 1 "exit code without MEDIA_TYPE"
expect_line "$SCRATCH/t2.txt" 'がインストールされていません' "missing MEDIA_TYPE"

# The launcher runs: its message, even with no game instance.
flock -o "$XDG_RUNTIME_DIR/VELUNAR_menu.lock" sleep 30 >/dev/null 2>&1 &
LAUNCHER=$!
sleep 0.3
rc=0; "$VELUNAR" --headless --virtual-clock --game "$GAME" --trace "$SCRATCH/t3.txt" || rc=$?
expect_eq "$rc" 1 "exit code while the launcher runs"
expect_line "$SCRATCH/t3.txt" '^F0 MSGBOX 『ヴェルナール』 \| 起動メニューが起動されています、起動メニューを終了して再度起動して下さい。 -> OK$' "launcher message"
kill $LAUNCHER; wait $LAUNCHER 2>/dev/null || true

# A second instance ends silently while the first runs.
"$VELUNAR" --headless --game "$GAME" --quit-after 3000 --trace "$SCRATCH/first.txt" >/dev/null 2>&1 &
FIRST=$!
for _ in $(seq 50); do [ -s "$SCRATCH/first.txt" ] || [ -e "$XDG_RUNTIME_DIR/VELUNAR_app.lock" ] && break; sleep 0.1; done
sleep 0.3
rc=0; "$VELUNAR" --headless --virtual-clock --game "$GAME" --trace "$SCRATCH/t4.txt" || rc=$?
expect_eq "$rc" 0 "second instance exit code"
expect_no_line "$SCRATCH/t4.txt" 'MSGBOX' "second instance shows nothing"
kill $FIRST 2>/dev/null || true; wait $FIRST 2>/dev/null || true

# Twenty key presses queued in one frame are handled one message per frame.
: > "$SCRATCH/in.txt"
for _ in $(seq 10); do echo "2 key SPACE" >> "$SCRATCH/in.txt"; done
"$VELUNAR" --headless --virtual-clock --game "$GAME" --input "$SCRATCH/in.txt" --quit-after 40 --trace "$SCRATCH/t5.txt"
expect_eq "$(grep -c 'INPUT WM_KEY' "$SCRATCH/t5.txt")" 20 "all twenty key messages handled"
expect_eq "$(grep 'INPUT WM_KEY' "$SCRATCH/t5.txt" | cut -d' ' -f1 | sort | uniq -d | wc -l)" 0 "at most one message per frame"
expect_line "$SCRATCH/t5.txt" '^F2 INPUT WM_KEYDOWN 32$' "first key at its frame"
expect_line "$SCRATCH/t5.txt" '^F21 INPUT WM_KEYUP 32$' "last key twenty frames later"
expect_line "$SCRATCH/t5.txt" '^F4[01] EXIT 0$' "ends after --quit-after"

# Window close: Cancel keeps playing, OK ends at the end of that frame.
printf '3 answer cancel\n3 close\n6 answer ok\n6 close\n' > "$SCRATCH/in2.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --input "$SCRATCH/in2.txt" --quit-after 100 --trace "$SCRATCH/t6.txt"
expect_line "$SCRATCH/t6.txt" '^F3 MSGBOX 『ヴェルナール』 \| ゲームを終了します、宜しいですか？ -> CANCEL$' "quit question cancelled"
expect_line "$SCRATCH/t6.txt" '^F6 MSGBOX 『ヴェルナール』 \| ゲームを終了します、宜しいですか？ -> OK$' "quit question accepted"
expect_line "$SCRATCH/t6.txt" '^F[78] EXIT 0$' "program ended right after OK"

# F1 asks the same question.
printf '2 answer ok\n2 key F1\n' > "$SCRATCH/in3.txt"
"$VELUNAR" --headless --virtual-clock --game "$GAME" --input "$SCRATCH/in3.txt" --quit-after 100 --trace "$SCRATCH/t7.txt"
expect_line "$SCRATCH/t7.txt" 'ゲームを終了します、宜しいですか？ -> OK$' "F1 quit question"
expect_no_line "$SCRATCH/t7.txt" '^F(9|[1-9][0-9]) EXIT' "F1 ended the program early"

# Files of the game: a missing second picture archive stops the start with
# its message; the settings file is created with movie skip off; the system
# data and read-text record are written at the end.
mkdir -p "$SCRATCH/nopict2"
for a in Script Pict Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$SCRATCH/nopict2/$a.arc"; done
rc=0; "$VELUNAR" --headless --virtual-clock --game "$SCRATCH/nopict2" --quit-after 5 --trace "$SCRATCH/t8.txt" || rc=$?
expect_eq "$rc" 1 "exit code when an archive is missing"
expect_line "$SCRATCH/t8.txt" '^F0 MSGBOX ERROR \| 画像のアーカイブ2がありません -> OK$' "missing Pict2.arc"
expect_eq "$(ls "$SCRATCH/nopict2/sys" 2>/dev/null | wc -l)" 0 "nothing saved after a failed start"

expect_eq "$(printf '\x83\x80\x81\x5b\x83\x72\x81\x5b\x82\xcc\x93\xc7\x82\xdd\x94\xf2\x82\xce\x82\xb5=OFF\r\n' | cmp - "$GAME/sys/setting.ini" && echo same)" same "setting.ini written in Shift-JIS with movie skip OFF"
expect_eq "$(stat -c %s "$GAME/sys/system.dat")" 34816 "system data saved"
[ -s "$GAME/sys/kidoku.dat" ] && pass || fail "read-text record saved"

finish
