#!/usr/bin/env bash
# A long soak of the demo in one process: seeded random input (clicks, keys,
# wheel, menu commands with saves, loads, the backlog and the system menu;
# every quit question answered Cancel) for FRAMES frames, headless on the
# virtual clock, normally with the sanitizer build. The resident memory of the
# process is sampled every second; the run passes when the program exits 0,
# printed no sanitizer report, and its resident memory after the warm-up
# (the first fifth of the samples) stays within 5 % of the warm-up's end.
#
#   cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELUNAR_SANITIZE=ON
#   cmake --build build-asan --target velunar demo-game
#   tools/soak.sh build-asan [FRAMES=100000] [SEED=1]
#
# It prints the samples' summary (MiB) and leaves the trace, the standard
# error and the samples in the folder it names.
set -euo pipefail
BUILD=${1:?usage: tools/soak.sh BUILD_DIR [FRAMES] [SEED]}
FRAMES=${2:-100000}
SEED=${3:-1}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
VELUNAR="$BUILD/velunar"
[ -x "$VELUNAR" ] || { echo "no velunar in $BUILD" >&2; exit 2; }
[ -f "$BUILD/demo/Script.arc" ] || { echo "no demo archives in $BUILD/demo" >&2; exit 2; }
OUT=$(mktemp -d "${TMPDIR:-/tmp}/velunar-soak.XXXXXX") || { echo "cannot make a scratch folder" >&2; exit 2; }
GAME="$OUT/game"
mkdir -p "$GAME"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$(cd "$BUILD/demo" && pwd)/$a.arc" "$GAME/$a.arc"; done
[ -d "$BUILD/demo/Movie" ] && ln -s "$(cd "$BUILD/demo" && pwd)/Movie" "$GAME/Movie"
python3 "$ROOT/tests/e2e/lib/monkey_input.py" --seed "$SEED" --frames "$FRAMES" --quit-ok-share 0 --out "$OUT/input.txt"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:print_stacktrace=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/e2e/lsan.supp:print_suppressions=0}
export XDG_RUNTIME_DIR="$OUT/run" HOME="$OUT/home"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"

start=$(date +%s)
"$VELUNAR" --headless --virtual-clock --seed "$SEED" --game "$GAME" --input "$OUT/input.txt" \
  --quit-after "$FRAMES" --trace "$OUT/trace.txt" > "$OUT/stdout.txt" 2> "$OUT/stderr.txt" &
pid=$!
: > "$OUT/rss.txt"
while kill -0 "$pid" 2> /dev/null; do
  awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" >> "$OUT/rss.txt" 2> /dev/null || true
  sleep 1
done
rc=0
wait "$pid" || rc=$?
secs=$(($(date +%s) - start))

python3 - "$OUT/rss.txt" "$rc" "$secs" "$OUT/stderr.txt" "$OUT/trace.txt" <<'PY'
import re, sys
rss = [int(x) for x in open(sys.argv[1]).read().split() if x.strip()]
rc, secs = int(sys.argv[2]), int(sys.argv[3])
err = open(sys.argv[4], errors="replace").read()
trace = open(sys.argv[5], errors="replace").read()
report = re.search(r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:", err)
frames = max([int(m) for m in re.findall(r"^F(\d+) ", trace, re.M)] or [0])
counts = {k: len(re.findall(p, trace, re.M)) for k, p in
          [("saves", r" SAVE \d+$"), ("loads", r" LOAD \d+$"), ("backlog", r" SCREEN backlog OPEN"),
           ("system menu", r" SCREEN system OPEN"), ("choices", r" CHOICE \w+ OPEN"),
           ("games", r" GAME START ")]}
ok = rc == 0 and not report and len(rss) >= 5
print("exit %d after %d s, %d frames traced" % (rc, secs, frames))
print("events: " + ", ".join("%s %d" % kv for kv in counts.items()))
if len(rss) >= 5:
    warm = rss[len(rss) // 5:]
    base = warm[0]
    lo, hi, last = min(warm), max(warm), warm[-1]
    drift = (hi - lo) / base * 100
    print("resident MiB: start %.1f, after warm-up %.1f, min %.1f, max %.1f, end %.1f (spread %.1f %%)"
          % (rss[0] / 1024, base / 1024, lo / 1024, hi / 1024, last / 1024, drift))
    ok = ok and (hi - base) / base * 100 <= 5
if report:
    print("sanitizer report:\n" + err[report.start():report.start() + 3000])
print("PASS" if ok else "FAIL")
sys.exit(0 if ok else 1)
PY
status=$?
echo "output kept in $OUT"
exit $status
