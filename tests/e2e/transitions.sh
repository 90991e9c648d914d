#!/usr/bin/env bash
# Every UpDate kind and every Effect kind, one after another in a small game
# that uses the demo's pictures. A first run finds the frames at which each one
# starts and ends (the virtual clock makes the runs identical); a second run
# takes a snapshot half-way through each and a few frames after its end.
# Half-way the screen is neither the old nor the new scene; after the end it is
# exactly the new scene. The half-way pictures are compared pixel for pixel
# with goldens, and each golden is shown to fail on the frames just before and
# just after its own (so a snapshot one frame early or late cannot pass).
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
GOLDEN="$(dirname "$0")/golden"
S="$SCRATCH/script"; GAME="$SCRATCH/game"; P="$SCRATCH/pict"
mkdir -p "$S" "$GAME" "$P"
cp "$SOURCE_DIR"/demo/script/{num.csv,iconlist.csv,highlight.csv,name.csv,InstantChange.csv,extra_cg.csv,extra_bgm.csv,extra_mem.csv} "$S/"
for a in Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
"$BUILD_DIR/arctool" extract "$BUILD_DIR/demo/Pict.arc" "$P" bg_room.bmp bg_corridor.bmp bg_panorama.bmp \
  anim_moon00.bmp anim_moon01.bmp anim_moon02.bmp anim_moon03.bmp > /dev/null || fail "extracting the pictures"

# label | statements before the UpDate/Effect | the command | old scene | new scene
# (a scene is PICTURE or PICTURE@X: the 800 x 600 window of PICTURE at X)
cat > "$SCRATCH/cases.txt" <<'TXT'
Cross|<BgSet bg_corridor.bmp>|<UpDate Cross, 1000>|bg_room.bmp|bg_corridor.bmp
Cross2|<BgSet bg_room.bmp>|<UpDate Cross2, 1000>|bg_corridor.bmp|bg_room.bmp
Waip-x|<BgSet bg_corridor.bmp>|<UpDate Waip, x, 1000>|bg_room.bmp|bg_corridor.bmp
Waip-y|<BgSet bg_room.bmp>|<UpDate Waip, y, 1000>|bg_corridor.bmp|bg_room.bmp
Blind-x|<BgSet bg_corridor.bmp>|<UpDate Blind, x, 1000>|bg_room.bmp|bg_corridor.bmp
Blind-y|<BgSet bg_room.bmp>|<UpDate Blind, y, 1000>|bg_corridor.bmp|bg_room.bmp
Circle-Inside|<BgSet bg_corridor.bmp>|<UpDate Circle, Inside, 1000>|bg_room.bmp|bg_corridor.bmp
Circle|<BgSet bg_room.bmp>|<UpDate Circle, Around, 1000>|bg_corridor.bmp|bg_room.bmp
Zoom|<BgSet bg_corridor.bmp>|<UpDate Zoom, 256, 1024, 1000>|bg_room.bmp|bg_corridor.bmp
ZoomR|<BgSet bg_room.bmp>|<UpDate ZoomR, 256, 1024, 1000>|bg_corridor.bmp|bg_room.bmp
Raster|<BgSet bg_corridor.bmp>|<UpDate Raster, 1200>|bg_room.bmp|bg_corridor.bmp
Whirl|<BgSet bg_room.bmp>|<UpDate Whirl, 1000>|bg_corridor.bmp|bg_room.bmp
AlphaC|<BgSet bg_corridor.bmp>|<UpDate AlphaC, mask_circle.bmp, 64, 6144, on, 1000>|bg_room.bmp|bg_corridor.bmp
Water|<BgSet bg_room.bmp>|<UpDate Water, 1000>|bg_corridor.bmp|bg_room.bmp
NoiseC|<BgSet bg_corridor.bmp>|<UpDate NoiseC, 1000>|bg_room.bmp|bg_corridor.bmp
ImageCross|<BgSet bg_room.bmp>|<UpDate ImageCross, 1000, rule_clouds.bmp>|bg_corridor.bmp|bg_room.bmp
ImageCross2|<BgSet bg_corridor.bmp>|<UpDate ImageCross2, 1000, rule_slide.bmp>|bg_room.bmp|bg_corridor.bmp
Pattern|<BgSet bg_room.bmp>|<UpDate Pattern, 1000, pattern_circle.bmp, 16, 10, 10>|bg_corridor.bmp|bg_room.bmp
Scroll|<BgSet bg_panorama.bmp><BgSetXY 0, 0>|<UpDate Scroll, 0, 0, 800, 0, 1000>|bg_room.bmp|bg_panorama.bmp@800
Scroll2|<BgSet bg_panorama.bmp>|<UpDate Scroll2, 800, 0, 0, 0, 1000, mio_smile.bmp, 400, 0>|bg_panorama.bmp@800|bg_panorama.bmp@0
InstantChange|<BgSetXY 0, 0>|<UpDate InstantChange, moon, 1>|bg_panorama.bmp@0|anim_moon00.bmp
Effect-Water|<BgSet bg_room.bmp><UpDate Normal>|<Effect Water, 96, 1000>|bg_room.bmp|bg_room.bmp
Effect-Rotate|<BgSet bg_corridor.bmp><UpDate Normal>|<Effect Rotate, WatchR, 1000>|bg_corridor.bmp|bg_corridor.bmp
Effect-Shake|<BgSet bg_room.bmp><UpDate Normal>|<Effect Shake, Y, 1>|bg_room.bmp|bg_room.bmp
Effect-Blur|<BgSet bg_corridor.bmp><UpDate Normal>|<Effect Blur, on, 1024, 2048, 128, 1000>|bg_corridor.bmp|bg_corridor.bmp
Effect-Blur2|<BgSet bg_room.bmp><UpDate Normal>|<Effect Blur2, x, 128, 1000>|bg_room.bmp|bg_room.bmp
TXT

# The script: the first scene at once, then each case followed by a short timed wait.
{
  printf '<BgSet bg_room.bmp>\n<UpDate Normal>\n<TW 300>\n'
  while IFS='|' read -r label pre cmd old new; do
    printf '// %s\n%s\n%s\n<TW 400>\n' "$label" "$pre" "$cmd"
  done < "$SCRATCH/cases.txt"
  printf '#\n'
} > "$S/main.txt"
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$S" --sjis > /dev/null || fail "packing the test game"

run() {  # TRACE [SNAPSHOT OPTIONS...]
  local trace=$1; shift
  "$VELUNAR" --headless --virtual-clock --seed 1 --game "$GAME" --start main.txt --quit-after 2500 \
    --trace "$trace" "$@" > /dev/null 2>&1
}
run "$SCRATCH/t1.txt"
T="$SCRATCH/t1.txt"
expect_line "$T" '^F[0-9]+ GAME END #$' "the test game runs to its end"
n_cases=$(wc -l < "$SCRATCH/cases.txt")
# Each case's START and END lines follow the EXEC line of its command.
python3 - "$SCRATCH/cases.txt" "$T" > "$SCRATCH/frames.txt" 2> "$SCRATCH/unmatched.txt" <<'PY'
import re, sys
cases = [l.rstrip('\n').split('|') for l in open(sys.argv[1], encoding='utf-8') if l.strip()]
# A START is traced while its command runs, just before the command's EXEC line.
found, pending, k = {}, [], -1
def settle(upto_frame=None):
    global pending
    for ev in pending:
        owner = k + 1 if upto_frame is not None and ev[0] == upto_frame and ev[3] == 'START' else k
        if owner >= 0:
            found.setdefault(owner, []).append(ev)
    pending = []
for line in open(sys.argv[2], encoding='utf-8'):
    f = line.rstrip('\n').split(' ', 2)
    if len(f) < 3:
        continue
    if f[1] == 'GAME' and f[2].startswith('END'):
        break  # the title's own fades follow
    if f[1] == 'EXEC' and k + 1 < len(cases) and f[2].endswith(' ' + cases[k + 1][2]):
        settle(int(f[0][1:]))
        k += 1
        continue
    m = re.match(r'(TRANSITION|EFFECT) (\S+) (\d+) (START|END)$', f[1] + ' ' + f[2])
    if m:
        pending.append((int(f[0][1:]), m.group(1), m.group(2), m.group(4)))
settle()
for i, (label, pre, cmd, old, new) in enumerate(cases):
    kind = re.match(r'<(?:UpDate|Effect) (\w+)', cmd).group(1)
    what = 'EFFECT' if cmd.startswith('<Effect') else 'TRANSITION'
    got = found.get(i, [])
    if [(g[1], g[2], g[3]) for g in got] != [(what, kind, 'START'), (what, kind, 'END')]:
        print('%s: expected %s %s START and END after its command, traced %s' % (label, what, kind, got),
              file=sys.stderr)
        continue
    f0, f1 = got[0][0], got[1][0]
    print(label, f0, f1, (f0 + f1) // 2, f1 + 4, old, new)
PY
while read -r line; do fail "$line"; done < "$SCRATCH/unmatched.txt"
expect_eq "$(grep -c '' "$SCRATCH/frames.txt")" "$n_cases" "every case starts and ends once"
expect_no_line "$T" ' SKIP$' "nothing skipped without input"

# Durations as traced (ms after the divisor).
expect_line "$T" 'TRANSITION Cross 1000 START$' "Cross with its duration"
expect_line "$T" 'TRANSITION Waip 1000 START$' "Waip traced by its own name"
expect_line "$T" 'TRANSITION Blind 1000 START$' "Blind traced by its own name"
expect_line "$T" 'EFFECT Shake [0-9]+ START$' "Shake started"

# Second run with the snapshots.
args=()
while read -r label f0 f1 mid after old new; do
  args+=(--snapshot "$mid:$SCRATCH/mid-$label.png" --snapshot "$after:$SCRATCH/end-$label.png")
  # The frames around the middle, for the test of the golden: one on each side;
  # up to three where the screen may hold a picture for a few frames (the
  # flip-book shows each picture several frames, the shake holds a position,
  # a pattern holds each of its frames for a step).
  reach=1
  case $label in InstantChange | Effect-Shake | Pattern) reach=3 ;; esac
  for ((d = 1; d <= reach; d++)); do
    args+=(--snapshot "$((mid - d)):$SCRATCH/early$d-$label.png" --snapshot "$((mid + d)):$SCRATCH/late$d-$label.png")
  done
done < "$SCRATCH/frames.txt"
run "$SCRATCH/t2.txt" "${args[@]}"
expect_eq "$(grep -E ' (TRANSITION|EFFECT) ' "$SCRATCH/t2.txt" | md5sum)" "$(grep -E ' (TRANSITION|EFFECT) ' "$T" | md5sum)" \
  "the second run repeats the first frame for frame"

# Reference pictures: each new scene shown at once (UpDate Normal) in a game
# of its own. A picture that ends a transition must be byte for byte the same
# PNG; the references themselves are checked against the archived pictures.
refs=$(cut -d' ' -f7 "$SCRATCH/frames.txt" | sort -u)
{
  for view in $refs; do
    name=${view%@*}; x=0; [ "$name" != "$view" ] && x=${view#*@}
    printf '<BgSet %s>\n<BgSetXY %s, 0>\n<UpDate Normal>\n<TW 300>\n' "$name" "$x"
  done
  printf '#\n'
} > "$S/main.txt"
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$S" --sjis > /dev/null
run "$SCRATCH/tr1.txt"
args=()
k=0
for f in $(awk '/ WAIT TW$/ {print substr($1, 2)}' "$SCRATCH/tr1.txt"); do
  k=$((k + 1)); args+=(--snapshot "$((f + 4)):$SCRATCH/ref-$k.png")
done
expect_eq "$k" "$(echo "$refs" | wc -l)" "one reference scene per new scene"
run "$SCRATCH/tr2.txt" "${args[@]}"
k=0
for view in $refs; do k=$((k + 1)); cp "$SCRATCH/ref-$k.png" "$SCRATCH/ref-$view.png" 2>/dev/null; done

# Checks on the pictures, every pixel of the screen.
# Half-way: the share of the screen that differs (by more than 4 levels) from
# the old scene and from the new one is at least what the kind gives there (for
# an effect: from the scene); MIXED below holds those shares, a little under
# the measured ones. After the end: the same PNG as the reference (when not,
# the differing pixels are counted). Golden: every pixel within TOLERANCE
# levels; and the snapshots one frame earlier and one frame later must NOT
# match the golden, so the golden would catch a one-frame slip.
PYTHONPATH="$LIB" python3 - "$SCRATCH" "$P" "$GOLDEN" "$refs" <<'PY' > "$SCRATCH/checks.txt"
import os, sys
from pixels import load, check_golden, differing
scratch, pict, golden, refs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4].split()
# Least share (percent of the screen) differing half-way from the old scene and
# from the new one; what the kind shows there, with a small margin.
MIXED = {
    'Cross': (90, 90), 'Cross2': (90, 90), 'Waip-x': (45, 40), 'Waip-y': (45, 45),
    'Blind-x': (60, 55), 'Blind-y': (60, 60), 'Circle-Inside': (55, 90), 'Circle': (60, 65),
    'Zoom': (35, 85), 'ZoomR': (35, 90), 'Raster': (90, 90), 'Whirl': (90, 90), 'AlphaC': (75, 18),
    'Water': (90, 90), 'NoiseC': (90, 90), 'ImageCross': (90, 85), 'ImageCross2': (90, 40),
    'Pattern': (60, 58), 'Scroll': (90, 35), 'Scroll2': (43, 50), 'InstantChange': (28, 0),
    'Effect-Water': (35, 0), 'Effect-Rotate': (85, 0), 'Effect-Shake': (19, 0), 'Effect-Blur': (90, 0),
    'Effect-Blur2': (60, 0),
}
# Levels a platform may move a pixel by. Every kind is our own integer code (its
# sine, radius and angle tables are integers made once from the C library), so
# nothing may differ.
TOLERANCE = {}
cache = {}
def scene(view):
    name, _, x = view.partition('@')
    if name not in cache:
        cache[name] = load('%s/%s' % (pict, name))
    return cache[name].region(int(x or 0), 0, 800, 600)
def same_file(a, b):
    try:
        return open(a, 'rb').read() == open(b, 'rb').read()
    except OSError:
        return False
for view in refs:
    n, worst = differing(load('%s/ref-%s.png' % (scratch, view)).region(0, 0, 800, 600, 3),
                         scene(view).region(0, 0, 800, 600, 3), 2)
    print('%s reference %s shows the picture (%d samples off, largest %d)' % ('ok' if n == 0 else 'FAIL', view, n, worst))
for line in open(scratch + '/frames.txt'):
    label, f0, f1, mid, after, old, new = line.split()
    effect = label.startswith('Effect-')
    old_pic, new_pic = scene(old), scene(new)
    m = load('%s/mid-%s.png' % (scratch, label))
    total = m.width * m.height
    d_old, _ = differing(m, old_pic, 4)
    d_new, _ = differing(m, new_pic, 4)
    p_old, p_new = 100.0 * d_old / total, 100.0 * d_new / total
    want_old, want_new = MIXED.get(label, (20, 20))
    if effect:
        print('%s %s mid-frame differs from the scene on %.1f %% of the screen (at least %d %%)' % (
            'ok' if p_old >= want_old else 'FAIL', label, p_old, want_old))
    elif label == 'InstantChange':
        # Half-way the flip-book shows one of its earlier pictures (the moon differs, not the sky).
        shown = [n for n in ('anim_moon03.bmp', 'anim_moon02.bmp', 'anim_moon01.bmp')
                 if differing(m, scene(n), 2)[0] == 0]
        print('%s %s mid-frame is an earlier picture of the flip-book (%s; %.1f %% differs from the old scene)' % (
            'ok' if shown and p_old >= want_old else 'FAIL', label, shown, p_old))
    else:
        print('%s %s mid-frame is mixed (%.1f %% differs from the old scene, %.1f %% from the new; at least %d %% and %d %%)' % (
            'ok' if p_old >= want_old and p_new >= want_new else 'FAIL', label, p_old, p_new, want_old, want_new))
    end_png, ref_png = '%s/end-%s.png' % (scratch, label), '%s/ref-%s.png' % (scratch, new)
    if same_file(end_png, ref_png):
        print('ok %s after the end the screen is the new scene' % label)
    else:
        n_end, worst = differing(load(end_png), load(ref_png), 0)
        print('FAIL %s after the end the screen is not the new scene (%d pixels off, largest %d)' % (
            label, n_end, worst))
    tol = TOLERANCE.get(label, 0)
    path = '%s/transition-%s.png' % (golden, label)
    ok, msg = check_golden(m, path, tol, 0)
    print('%s %s golden %s' % ('ok' if ok else 'FAIL', label, msg))
    # The test of the test: the nearest earlier and later frames that show
    # something else must fail the same comparison (for most kinds the very
    # next frame; a frame showing the same screen is no slip to catch).
    for side in ('early', 'late'):
        n, worst, d = 0, 0, 1
        while ok and os.path.exists('%s/%s%d-%s.png' % (scratch, side, d, label)):
            other = load('%s/%s%d-%s.png' % (scratch, side, d, label))
            if other.data != m.data:
                n, worst = differing(other, load(path), tol)
                break
            d += 1
        print('%s %s golden rejects the %s frame %d away (%d pixels differ by more than %d, largest %d)' % (
            'ok' if n > 0 else 'FAIL', label, 'earlier' if side == 'early' else 'later', d, n, tol, worst))
PY
[ -s "$SCRATCH/checks.txt" ] || fail "the picture checks did not run"
while read -r status rest; do
  if [ "$status" = ok ]; then pass; else fail "$rest"; fi
done < "$SCRATCH/checks.txt"
expect_eq "$(grep -c '' "$SCRATCH/checks.txt")" "$(( $(echo "$refs" | wc -l) + 5 * $(grep -c '' "$SCRATCH/frames.txt") ))" \
  "every picture check ran"

# A click during a transition ends it on the next frame with the new scene.
printf '<BgSet bg_room.bmp>\n<UpDate Normal>\n<TW 300>\n<BgSet bg_corridor.bmp>\n<UpDate Whirl, 3000>\n<TW 1000>\n#\n' > "$S/main.txt"
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$S" --sjis > /dev/null
printf '30 click 400 300\n' > "$SCRATCH/click.txt"
run "$SCRATCH/t3.txt" --input "$SCRATCH/click.txt" --snapshot 40:"$SCRATCH/clicked.png"
expect_line "$SCRATCH/t3.txt" '^F3[0-9] TRANSITION Whirl 3000 SKIP$' "the click skips the transition"
expect_eq "$(cmp -s "$SCRATCH/clicked.png" "$SCRATCH/ref-bg_corridor.bmp.png" && echo same)" same \
  "after the skip the new scene is shown"
finish
