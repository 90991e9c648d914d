#!/usr/bin/env bash
# A page with a speaker name, a ruby and an inline icon. The message window of
# the snapshot is compared with a golden; the same page without the ruby and
# without the icon shows that each draws in its own small place; and, where an
# X server can be started, the real window shows the same picture as the
# headless run.
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
GOLDEN="$(dirname "$0")/golden"
S="$SCRATCH/script"; GAME="$SCRATCH/game"
mkdir -p "$S" "$GAME"
cp "$SOURCE_DIR"/demo/script/{num.csv,iconlist.csv,highlight.csv,name.csv,InstantChange.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$S/"
for a in Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done

page() {  # NAME BODY: a game whose only page is BODY, spoken by ひより
  mkdir -p "$SCRATCH/$1"
  cp "$S"/*.csv "$SCRATCH/$1/"
  printf '<BgSet bg_room.bmp>\n<UpDate Normal>\n<WinFrame ON>\n【ひより】\n%s<KW>\n<WinClear>\n#\n' "$2" \
    > "$SCRATCH/$1/main.txt"
  "$BUILD_DIR/arctool" pack "$SCRATCH/$1.arc" "$SCRATCH/$1" --sjis > /dev/null || fail "packing $1"
}
page full '「今夜は<WinRubi 十五夜, じゅうごや>。お団子{星}もあるよ」'
page noruby '「今夜は十五夜。お団子{星}もあるよ」'
page noicon '「今夜は<WinRubi 十五夜, じゅうごや>。お団子　もあるよ」'

shot() {  # NAME FRAME PNG [extra options]: headless run of page NAME
  local name=$1 frame=$2 png=$3; shift 3
  ln -sf "$SCRATCH/$name.arc" "$GAME/Script.arc"
  "$VELUNAR" --headless --virtual-clock --game "$GAME" --start main.txt --quit-after $((frame + 5)) \
    --snapshot "$frame:$png" --trace "$SCRATCH/t-$name.txt" "$@" > /dev/null 2>&1
}
# The page is fully revealed well before frame 90 (about twenty characters at 60 ms).
shot full 90 "$SCRATCH/full.png"
shot noruby 90 "$SCRATCH/noruby.png"
shot noicon 90 "$SCRATCH/noicon.png"
T="$SCRATCH/t-full.txt"
expect_line "$T" '^F[0-9]+ PAGE w0 ひより\|' "the page is shown with its speaker"
expect_line "$T" '^F[0-9]+ WAIT KW$' "the page waits for a click"
expect_line "$T" "^F90 SNAPSHOT $SCRATCH/full.png\$" "snapshot taken"

# Window region: frame at (0, 439), 800 x 161.
PYTHONPATH="$LIB" python3 - "$SCRATCH" "$GOLDEN" > "$SCRATCH/checks.txt" <<'PY'
import sys
from pixels import load, check_golden
scratch, golden = sys.argv[1:3]
full, noruby, noicon = (load('%s/%s.png' % (scratch, n)) for n in ('full', 'noruby', 'noicon'))

def box(a, b):
    """Bounding box (x0, y0, x1, y1) of the pixels where a and b differ, or None."""
    xs, ys = [], []
    for y in range(a.height):
        row = slice(y * a.width * 3, (y + 1) * a.width * 3)
        if a.data[row] == b.data[row]:
            continue
        for x in range(a.width):
            if a.pixel(x, y) != b.pixel(x, y):
                xs.append(x); ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None

# The ruby: drawn only in the band just above the first text line, over the base text.
r = box(full, noruby)
print('%s ruby drawn in a small band above the first line: %s' % (
    'ok' if r and r[3] - r[1] < 12 and r[2] - r[0] < 80 and 470 <= r[1] and r[3] < 505 else 'FAIL', r))
# The icon: one cell of about 22 x 22 pixels on the first line.
i = box(full, noicon)
print('%s icon drawn in one text cell: %s' % (
    'ok' if i and i[2] - i[0] < 26 and i[3] - i[1] < 26 and 490 <= i[1] < 520 else 'FAIL', i))
# The speaker's colour from name.csv (255, 200, 220) is the text colour.
text = full.region(50, 493, 700, 40)
pink = sum(1 for k in range(0, len(text.data), 3)
           if abs(text.data[k] - 255) <= 6 and abs(text.data[k + 1] - 200) <= 6 and abs(text.data[k + 2] - 220) <= 6)
print('%s text drawn in the speaker colour (%d pixels)' % ('ok' if pink > 100 else 'FAIL', pink))
# The picture helpers themselves: the built-in PNG decoder agrees with pngtopnm
# (netpbm, installed by tools/install-deps.sh) on a snapshot, and a written PNG
# reads back unchanged.
import os, pixels
os.environ['PIXELS_PURE_PYTHON'] = '1'
pure = load(scratch + '/full.png')
os.environ['PIXELS_PURE_PYTHON'] = '0'
fast = pixels._load_ppm_via_netpbm(scratch + '/full.png')
print('%s PNG decoders agree (%s)' % ('ok' if fast is not None and fast.data == pure.data else 'FAIL',
                                      'pngtopnm not installed' if fast is None else 'compared with pngtopnm'))
window = pure.region(0, 439, 800, 161)
pixels.write_png(scratch + '/roundtrip.png', window)
os.environ['PIXELS_PURE_PYTHON'] = '1'
back = load(scratch + '/roundtrip.png')
print('%s written PNG reads back unchanged' % ('ok' if back.data == window.data and back.width == 800 else 'FAIL'))
del os.environ['PIXELS_PURE_PYTHON']
# Golden of the whole window region: channel tolerance 8, at most 40 pixels off.
ok, msg = check_golden(full.region(0, 439, 800, 161), golden + '/textpage-window.png', 8, 40)
print('%s %s' % ('ok' if ok else 'FAIL', msg))
PY
[ -s "$SCRATCH/checks.txt" ] || fail "the picture checks did not run"
while read -r status rest; do
  if [ "$status" = ok ]; then pass; else fail "$rest"; fi
done < "$SCRATCH/checks.txt"
expect_eq "$(grep -c '' "$SCRATCH/checks.txt")" 6 "six picture checks"

# The same page in a window under Xvfb, started with -displayfd.
if start_xvfb; then
  ln -sf "$SCRATCH/full.arc" "$GAME/Script.arc"
  SDL_VIDEODRIVER=x11 timeout -k 5 60 "$VELUNAR" --virtual-clock --game "$GAME" --start main.txt --quit-after 95 \
    --snapshot 90:"$SCRATCH/window.png" > /dev/null 2>&1
  stop_xvfb
  if [ -s "$SCRATCH/window.png" ]; then
    expect_eq "$(cmp -s "$SCRATCH/full.png" "$SCRATCH/window.png" && echo same)" same "window and headless pages agree"
  else
    fail "no snapshot from the window run"
  fi
else
  fail "no X server for the window run"
fi
finish
