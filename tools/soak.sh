#!/usr/bin/env bash
# A long soak of the demo in one process: seeded random input (clicks, keys,
# wheel, menu commands with saves, loads, the backlog and the system menu;
# every quit question answered Cancel) for FRAMES frames, headless on the
# virtual clock, normally with the sanitizer build. The resident memory of the
# process is sampled every second; the run passes when the program exits 0,
# printed no sanitizer report, and its resident memory after the warm-up stays
# flat: no sample after it lies more than 5 % above the highest sample of the
# warm-up. The warm-up is the first pass over what the run reaches: it ends
# at the frame where the last script the run ever enters was first entered
# and every screen it opens (save, load, backlog, system menu, choices) had
# been opened once, and at least at the first fifth of the frames. Memory that
# grows after that is a leak; memory that grows before it is the game's
# working set. At least a third of the run must lie after the warm-up.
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

# A small quarantine and a prompt return of freed memory, so that the
# sanitizer's own holdings do not hide or mimic a leak.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:print_stacktrace=1:quarantine_size_mb=16:allocator_release_to_os_interval_ms=500}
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
# Samples: resident KiB and the last frame traced by then.
while kill -0 "$pid" 2> /dev/null; do
  kib=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2> /dev/null || true)
  frame=$(tail -c 4096 "$OUT/trace.txt" 2> /dev/null | grep -aoE '^F[0-9]+' | tail -1 | tr -d F || true)
  [ -n "$kib" ] && [ -n "$frame" ] && echo "$frame $kib" >> "$OUT/rss.txt"
  sleep 0.25
done
rc=0
wait "$pid" || rc=$?
secs=$(($(date +%s) - start))

status=0
python3 - "$OUT/rss.txt" "$rc" "$secs" "$OUT/stderr.txt" "$OUT/trace.txt" <<'PY' || status=$?
import re, sys
samples = [tuple(int(v) for v in line.split()) for line in open(sys.argv[1]) if len(line.split()) == 2]
rc, secs = int(sys.argv[2]), int(sys.argv[3])
err = open(sys.argv[4], errors="replace").read()
trace = open(sys.argv[5], errors="replace").read()
report = re.search(r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:", err)
frames = max([int(m) for m in re.findall(r"^F(\d+) ", trace, re.M)] or [0])
counts = {k: len(re.findall(p, trace, re.M)) for k, p in
          [("saves", r" SAVE \d+$"), ("loads", r" LOAD \d+$"), ("backlog", r" SCREEN backlog OPEN"),
           ("system menu", r" SCREEN system OPEN"), ("choices", r" CHOICE \w+ OPEN"),
           ("games", r" GAME START ")]}
# The warm-up: the first entry of every script and the first opening of every
# screen the run reaches, and at least the first fifth of the frames.
firsts = {}
for m in re.finditer(r"^F(\d+) (SCRIPT (\S+)|SAVE \d+$|LOAD \d+$|SCREEN \w+ OPEN|CHOICE \w+ OPEN)",
                     trace, re.M):
    key = m.group(3) or re.sub(r"\d+$", "", m.group(2))
    firsts.setdefault(key, int(m.group(1)))
warm_end = max(list(firsts.values()) + [frames // 5])
warm = [kib for f, kib in samples if f <= warm_end]
after = [kib for f, kib in samples if f > warm_end]
ok = rc == 0 and not report
print("exit %d after %d s, %d frames traced" % (rc, secs, frames))
print("events: " + ", ".join("%s %d" % kv for kv in counts.items()))
print("warm-up: frames 0 to %d (%d scripts and screens first reached), %d samples then, %d after"
      % (warm_end, len(firsts), len(warm), len(after)))
if warm and len(after) >= 5 and warm_end <= frames * 2 // 3:
    top = max(warm)
    hi, lo, last = max(after), min(after), after[-1]
    print("resident MiB: warm-up peak %.1f; after it min %.1f, max %.1f, end %.1f (%+.1f %% over the warm-up peak)"
          % (top / 1024, lo / 1024, hi / 1024, last / 1024, (hi - top) / top * 100))
    ok = ok and (hi - top) / top * 100 <= 5
else:
    print("too short a run to judge the memory: the warm-up takes more than two thirds of it")
    ok = False
if report:
    print("sanitizer report:\n" + err[report.start():report.start() + 3000])
print("PASS" if ok else "FAIL")
sys.exit(0 if ok else 1)
PY
echo "output kept in $OUT"
exit $status
