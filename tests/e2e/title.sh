#!/usr/bin/env bash
# The demo game started without --start: brand logo, pause, opening movie once
# unlocked, the title and its menu (new game, quit), and the skips of the
# start sequence.
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
GAME="$SCRATCH/game"
mkdir -p "$GAME"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
ln -s "$BUILD_DIR/demo/Movie" "$GAME/Movie"
run() {  # TRACE INPUT QUIT-AFTER [more options]
  local trace=$1 input=$2 quit=$3
  shift 3
  "$VELUNAR" --headless --virtual-clock --seed 1 --game "$GAME" --input "$input" --quit-after "$quit" \
    --trace "$trace" "$@"
}
frame_of() {  # TRACE REGEX -> frame number of the first matching line
  grep -Em1 -- "$2" "$1" | sed -E 's/^F([0-9]+) .*/\1/'
}

# Timing at 30 frames per second under the virtual clock (frame n at
# floor(n * 1000 / 30) ms). A cross-fade of d ms takes 256 steps of
# floor(d / 256) ms and ends when 255 steps have passed: 765 ms for 1000 ms.
#   F0   the logo fade starts                         (0 ms)
#   F23  it ends: first frame at or past 765 ms       (766 ms)
#   F24  the title starts the 2000 ms pause           (800 ms)
#   F84  the pause ends                               (2800 ms)
#   F85  no movie (g_EV001 clear)
#   F86  the fade to the title starts                 (2866 ms)
#   F109 it ends                                      (3633 ms)
#   F110 title voice, music, the menu takes input
: > "$SCRATCH/none.txt"
T="$SCRATCH/t1.txt"
rc=0; run "$T" "$SCRATCH/none.txt" 130 --snapshot 120:"$SCRATCH/title.png" || rc=$?
expect_eq "$rc" 0 "exit code"
expect_line "$T" '^F0 SCREEN title START logo$' "the title starts with the logo"
expect_line "$T" '^F0 TRANSITION Cross 1000 START$' "logo fade starts at once"
expect_line "$T" '^F0 SOUND voice[0-9]+ PLAY logo_se00[1-7]\.ogg' "a logo voice"
expect_line "$T" '^F23 TRANSITION Cross 1000 END$' "logo fade ends after 765 ms"
expect_line "$T" '^F86 TRANSITION Cross 1000 START$' "title fade starts after the two-second pause"
expect_line "$T" '^F109 TRANSITION Cross 1000 END$' "title fade ends"
expect_line "$T" '^F110 SCREEN title OPEN$' "the menu takes input"
expect_line "$T" '^F110 SOUND voice[0-9]+ PLAY title_se00[1-7]\.ogg' "a title voice"
expect_line "$T" '^F110 SOUND bgm01 PLAY 00\.ogg' "title music"
expect_no_line "$T" 'MOVIE' "no movie while g_EV001 is clear"
expect_no_line "$T" 'GAME START' "no game without a choice"

# The composed title: the base picture with nothing over it at level 0, the
# menu labels drawn in it, and the item under the pointer lit.
BASE="$BUILD_DIR/demo-assets/pict/start_base_A.bmp"
expect_eq "$(PYTHONPATH="$LIB" python3 -c "
from pixels import read_png, read_bmp
_, _, shot = read_png('$SCRATCH/title.png')
_, _, base = read_bmp('$BASE')
# a pixel of the picture, one of every label of items 0-2 and 4 (the darkest
# or lightest of the label row differs from the strip around it)
same = shot[300][600] == base[300][600]
labels = 0
for k in (0, 1, 2, 4):
    row = base[20 + 42 * k + 21][20:116]
    labels += max(sum(p) for p in row) - min(sum(p) for p in row) > 150
    labels += shot[20 + 42 * k + 21][20:116] == row
print(same, labels)")" "True 8" "snapshot shows start_base_A with its four labels"

printf '112 move 60 40\n' > "$SCRATCH/hover.txt"
run "$SCRATCH/t1b.txt" "$SCRATCH/hover.txt" 120 --snapshot 118:"$SCRATCH/hover.png" > /dev/null
expect_eq "$(PYTHONPATH="$LIB" python3 -c "
from pixels import read_png, read_bmp
_, _, shot = read_png('$SCRATCH/hover.png')
_, _, base = read_bmp('$BASE')
lit = sum(shot[y][x] != base[y][x] for y in range(24, 58) for x in range(4, 132))
other = sum(shot[y][x] != base[y][x] for y in range(66, 100) for x in range(4, 132))
print(lit > 2000, other)")" "True 0" "item 0 lit under the pointer, item 1 not"

# A click during the logo fade skips the pause and the movie (movie unlocked
# below, so this is checked again there). The button comes up at F7: the fade
# ends at F7, the title fades in from F9 and ends at F32 (floor(32 * 100 / 3) -
# 300 = 766 ms), the menu at F33.
printf '5 click 400 300\n' > "$SCRATCH/logo.txt"
T="$SCRATCH/t2.txt"
run "$T" "$SCRATCH/logo.txt" 60
expect_line "$T" '^F7 TRANSITION Cross 1000 SKIP$' "the click skips the logo fade"
expect_line "$T" '^F9 TRANSITION Cross 1000 START$' "the title fades in at once"
expect_line "$T" '^F33 SCREEN title OPEN$' "no pause before the title"

# Quit from item 4: the question is answered OK and the program ends. Input
# is handled before the tasks of its frame: the button comes up and the item
# is acted on at F117.
printf '115 click 20 208\n117 answer ok\n' > "$SCRATCH/quit.txt"
T="$SCRATCH/t7.txt"
rc=0; run "$T" "$SCRATCH/quit.txt" 300 || rc=$?
expect_eq "$rc" 0 "exit code after quitting"
expect_line "$T" '^F117 SCREEN title ITEM 4$' "quit chosen"
expect_line "$T" '^F117 MSGBOX 『ヴェルナール』 \| ゲームを終了します、宜しいですか？ -> OK$' "quit question"
expect_line "$T" '^F11[78] EXIT 0$' "the program ends after OK"

# New game: a click on item 0 fades to black (500 ms: 255 steps of 1 ms, from
# 3900 ms to F125 at 4166 ms) and starts main.txt on the next frame. main.txt
# unlocks the movie.
printf '115 click 20 40\n' > "$SCRATCH/new.txt"
T="$SCRATCH/t3.txt"
run "$T" "$SCRATCH/new.txt" 150
expect_line "$T" '^F117 INPUT WM_LBUTTONUP 20 40$' "the click"
expect_line "$T" '^F117 SCREEN title ITEM 0$' "new game chosen"
expect_line "$T" '^F117 TRANSITION Cross 500 START$' "fade to black"
expect_line "$T" '^F125 TRANSITION Cross 500 END$' "fade to black ends"
expect_line "$T" '^F126 GAME START main.txt$' "the game starts"
expect_line "$T" '^F126 SCREEN title CLOSE$' "the title closes"
expect_line "$T" 'EXEC main.txt:[0-9]+ [0-9]+ <Mov g_EV001, 1>' "main.txt unlocks the movie"

# With g_EV001 kept in sys/system.dat the movie plays after the pause (from
# F85) and the title fades in from its last picture.
T="$SCRATCH/t4.txt"
run "$T" "$SCRATCH/none.txt" 400
expect_line "$T" '^F85 MOVIE velunar_OP\.mpg START$' "the opening movie starts after the pause"
expect_line "$T" 'MOVIE velunar_OP\.mpg END$' "the movie ends"
end=$(frame_of "$T" 'MOVIE velunar_OP\.mpg END')
start=$(frame_of "$T" 'SCREEN title OPEN')
expect_eq "$([ -n "$end" ] && [ -n "$start" ] && [ "$start" -gt "$end" ] && echo after)" after "the title comes after the movie"
expect_no_line "$T" 'MOVIE velunar_OP\.mpg SKIP' "the movie plays to its end"

# A click during the pause skips the movie only; a click during the logo fade
# skips both (the movie is unlocked now).
printf '40 click 400 300\n' > "$SCRATCH/pause.txt"
T="$SCRATCH/t5.txt"
run "$T" "$SCRATCH/pause.txt" 120
expect_line "$T" '^F23 TRANSITION Cross 1000 END$' "the logo fade ran whole"
expect_line "$T" '^F44 TRANSITION Cross 1000 START$' "the pause ends at the click, the title fades in"
expect_no_line "$T" 'MOVIE' "no movie after a skipped pause"
T="$SCRATCH/t6.txt"
run "$T" "$SCRATCH/logo.txt" 60
expect_line "$T" '^F33 SCREEN title OPEN$' "logo skip: straight to the title"
expect_no_line "$T" 'MOVIE' "logo skip: no movie"

# Back to the title when a game ends. The special scenario ends with
# "TitleReturn MENU": the title comes back at its menu, without the logo.
: > "$SCRATCH/pages.txt"
for f in $(seq 40 15 250); do echo "$f click 400 300" >> "$SCRATCH/pages.txt"; done
T="$SCRATCH/t8.txt"
run "$T" "$SCRATCH/pages.txt" 300 --start SP_H001.txt
expect_line "$T" '^F0 GAME START SP_H001.txt$' "--start skips the title"
expect_no_line "$T" '^F0 SCREEN title' "no title before the special scenario"
expect_line "$T" 'GAME END menu$' "TitleReturn MENU ends the game"
expect_line "$T" 'SCREEN title START menu$' "the title comes back at its menu"
expect_eq "$(grep -c 'SCREEN title OPEN' "$T")" 1 "the menu opens again"
expect_no_line "$T" 'SCREEN title START logo' "no logo after the player's return"

# "#" at the end of a story: the scenario itself returns to the title, which
# starts again from the logo. A short story of its own, with the demo's data.
SHORT_SRC="$SCRATCH/shortsrc"
SHORT="$SCRATCH/short"
mkdir -p "$SHORT_SRC" "$SHORT"
cp "$SOURCE_DIR"/demo/script/{num.csv,iconlist.csv,highlight.csv,name.csv,InstantChange.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$SHORT_SRC/"
printf '<WinFrame ON>\n一頁目。<KW>\n<WinClear>\n二頁目。<KW>\n<WinClear>\n#\n' > "$SHORT_SRC/main.txt"
"$BUILD_DIR/arctool" pack "$SHORT/Script.arc" "$SHORT_SRC" --sjis > /dev/null || fail "packing the short story"
for a in Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$SHORT/$a.arc"; done
: > "$SCRATCH/story.txt"
for f in $(seq 20 12 200); do echo "$f click 400 300" >> "$SCRATCH/story.txt"; done
T="$SCRATCH/t9.txt"
"$VELUNAR" --headless --virtual-clock --seed 1 --game "$SHORT" --input "$SCRATCH/story.txt" --quit-after 220 \
  --trace "$T" --start main.txt
expect_line "$T" 'GAME END #$' "the story ends"
expect_line "$T" 'SCREEN title START logo$' "the title starts from the logo"

# The menu command "back to title" during a game asks, and on OK the title
# comes back at its menu.
printf '30 menu 40088\n30 answer ok\n' > "$SCRATCH/back.txt"
T="$SCRATCH/t10.txt"
run "$T" "$SCRATCH/back.txt" 80 --start main.txt
expect_line "$T" '^F30 MSGBOX 『ヴェルナール』 \| タイトルに戻ります、宜しいですか？ -> OK$' "the return question"
expect_line "$T" '^F3[01] GAME END menu$' "the game ends"
expect_line "$T" 'SCREEN title START menu$' "the title at its menu"

# MoviePlay: the game waits for the movie from the movie folder; a missing
# movie is reported and the script goes on.
SRC="$SCRATCH/moviesrc"
MG="$SCRATCH/moviegame"
mkdir -p "$SRC" "$MG"
cp "$SOURCE_DIR"/demo/script/{num.csv,iconlist.csv,highlight.csv,name.csv,InstantChange.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$SRC/"
printf '<WinFrame ON>\n<MoviePlay velunar_OP.mpg>\n動画のあと。<KW>\n<WinClear>\n<MoviePlay nothing.mpg>\nない動画のあと。<KW>\n#\n' \
  > "$SRC/main.txt"
"$BUILD_DIR/arctool" pack "$MG/Script.arc" "$SRC" --sjis > /dev/null || fail "packing the movie game"
for a in Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$MG/$a.arc"; done
ln -s "$BUILD_DIR/demo/Movie" "$MG/Movie"
printf '200 click 400 300\n' > "$SCRATCH/movie.txt"
T="$SCRATCH/t11.txt"
"$VELUNAR" --headless --virtual-clock --game "$MG" --start main.txt --input "$SCRATCH/movie.txt" --quit-after 260 \
  --trace "$T"
expect_line "$T" '^F[1-6] MOVIE velunar_OP\.mpg START$' "MoviePlay starts the movie (after WinFrame's short fade)"
end=$(frame_of "$T" 'MOVIE velunar_OP\.mpg END')
first=$(frame_of "$T" 'WAIT KW')
# 5 s of movie: about 150 frames.
expect_eq "$([ -n "$end" ] && [ "$end" -ge 145 ] && [ "$end" -le 160 ] && echo yes)" yes "the movie plays to its end ($end)"
expect_eq "$([ -n "$first" ] && [ "$first" -ge "$end" ] && echo yes)" yes "the script waits for the movie ($first)"
expect_eq "$(grep -A1 'MOVIE velunar_OP.mpg END' "$T" | tail -1 | sed 's/^F[0-9]* //')" "EXEC main.txt:2 1 動画のあと。" \
  "the next statement runs after the movie"
expect_line "$T" '^F20[0-9] MSGBOX ERROR \| ムービーファイルが見当たりません。 -> OK$' "missing movie reported"
expect_eq "$(grep -c 'WAIT KW' "$T")" 2 "the script goes on after the missing movie"

# The movie decoder is a module loaded on the first movie. A program without
# it (copied away from the build) starts and plays; the movie is reported as
# not playable, says why in the log, and the script goes on.
BARE="$SCRATCH/bare"
mkdir -p "$BARE"
cp "$VELUNAR" "$BARE/velunar"
T="$SCRATCH/t12.txt"
rc=0
"$BARE/velunar" --headless --virtual-clock --game "$MG" --start main.txt --input "$SCRATCH/movie.txt" --quit-after 120 \
  --trace "$T" --log > /dev/null 2> "$SCRATCH/bare-err.txt" || rc=$?
expect_eq "$rc" 0 "a program without the movie module plays"
expect_line "$T" '^F[1-9] MSGBOX .*ムービー再生で初期化エラーが発生しました。 -> OK$' "the movie is reported as not playable"
expect_line "$SCRATCH/bare-err.txt" 'velunar_OP\.mpg: movie support is not available \(.*velunar_movie\.so' "the log says why"
expect_eq "$(grep -c 'WAIT KW' "$T")" 1 "the script goes on without the movie"
rc=0
"$BARE/velunar" --version > "$SCRATCH/bare-version.txt" 2>&1 || rc=$?
expect_eq "$rc" 0 "--version without the movie module"
expect_line "$SCRATCH/bare-version.txt" '^FFmpeg movie support is not available' "--version says the movie libraries are missing"

finish
