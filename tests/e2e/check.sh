#!/usr/bin/env bash
# velunar --check: the demo game checks clean (exit 0), and a purpose-made
# broken game gives exactly the expected lines and exit 1, in text and JSON.
source "$(dirname "$0")/lib/common.bash"

FAILS=0
fail() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }

# The demo game as built.
rc=0
out=$("$VELUNAR" --check --game "$BUILD_DIR/demo") || rc=$?
[ "$rc" -eq 0 ] || fail "demo check exit $rc, expected 0"
scripts=$(find "$SOURCE_DIR/demo/script" -name '*.txt' | wc -l)
[ "$(tail -n1 <<< "$out")" = "0 errors, 0 warnings in $scripts scripts" ] || fail "demo check output: $out"
[ "$(grep -c ': error: \|: warning: ' <<< "$out" || true)" -eq 0 ] || fail "demo findings: $out"

# A broken game: the demo's other archives, a script archive of our own.
GAME="$SCRATCH/broken"
SRC="$SCRATCH/broken-src"
mkdir -p "$GAME" "$SRC"
for a in Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$GAME/$a.arc"; done
ln -s "$BUILD_DIR/demo/Movie" "$GAME/Movie"
printf 'name,initial,min,max\nflag,0,0,1\n' > "$SRC/num.csv"
printf 'red,green,blue,name\n255,200,220,ひより\n' > "$SRC/name.csv"
cat > "$SRC/main.txt" <<'TXT'
[start]
<BgSet bg_room.bmp>
<BgSet bg_nowhere.bmp>
<Bogus 1>
<Mov flag>
<Mov flag, 3q>
<Inc flga>
<Jump lost>
<JumpR start, gone.txt>
[start]
【ひより】
「こんにちは」<KW>
【誰か】
<SndPlay voice01, none.ogg>
<MoviePlay nomovie.mpg>
#
迷子の行。<KW>
TXT
"$BUILD_DIR/arctool" pack "$GAME/Script.arc" "$SRC" --sjis > /dev/null || fail "packing the broken game"

expected=$(cat <<'OUT'
main.txt:3: error: BgSet parameter 1: picture "bg_nowhere.bmp" not found in Pict.arc
main.txt:4: error: unknown command "Bogus"
main.txt:5: error: Mov takes 2 parameters, not 1
main.txt:6: error: Mov parameter 2: bad number "3q"
main.txt:7: error: Inc parameter 1: unknown variable "flga" (not in num.csv)
main.txt:8: error: Jump: label "lost" not found in "main.txt"
main.txt:9: error: JumpR: script "gone.txt" not found in Script.arc
main.txt:10: warning: label "start" already defined on line 1; this one is never reached
main.txt:13: warning: speaker "誰か" not in name.csv
main.txt:14: error: SndPlay parameter 2: voice "none.ogg" not found in Voice.arc
main.txt:15: error: MoviePlay parameter 1: movie "nomovie.mpg" not found in Movie/
main.txt:17: warning: statement after "#" is never reached (no label before it)
9 errors, 3 warnings in 1 script
OUT
)
rc=0
out=$("$VELUNAR" --check --game "$GAME") || rc=$?
[ "$rc" -eq 1 ] || fail "broken check exit $rc, expected 1"
if [ "$out" != "$expected" ]; then
  fail "broken check output differs:"
  diff <(echo "$expected") <(echo "$out") || true
fi

rc=0
json=$("$VELUNAR" --check --json --game "$GAME") || rc=$?
[ "$rc" -eq 1 ] || fail "json check exit $rc, expected 1"
python3 - "$json" <<'PY' || fail "json output: $json"
import json, sys
d = json.loads(sys.argv[1])
assert d["errors"] == 9 and d["warnings"] == 3 and d["scripts"] == 1, d
assert d["findings"][0] == {"script": "main.txt", "line": 3, "severity": "error",
    "message": 'BgSet parameter 1: picture "bg_nowhere.bmp" not found in Pict.arc'}, d["findings"][0]
PY

# No script archive at all: one error, exit 1, no crash.
rc=0
out=$("$VELUNAR" --check --game "$SCRATCH/empty-nothing") || rc=$?
[ "$rc" -eq 1 ] || fail "missing game exit $rc, expected 1"
grep -q '^Script.arc:0: error: archive .*Script.arc not found$' <<< "$out" || fail "missing game output: $out"

[ "$FAILS" -eq 0 ] || exit 1
echo "check: ok"
