#!/usr/bin/env bash
# The text hook: the demo played to its end writes each page as it completes
# (the same pages, in the same order, as the trace's PAGE lines, here with
# the speaker in 【】 and ruby after its base), and the choice's rows; to a
# file or to standard output; and nothing without the option.
source "$(dirname "$0")/lib/common.bash"
DEMO="$SCRATCH/demo"
mkdir -p "$DEMO"
for a in Script Pict Pict2 Bgm Se Voice; do ln -s "$BUILD_DIR/demo/$a.arc" "$DEMO/$a.arc"; done
# As the choice test plays the demo: Enter every 40 frames, the pointer on the
# spot map's river for the picture-mask choice.
echo "5 move 170 300" > "$SCRATCH/in.txt"
for ((f = 60; f < 8000; f += 40)); do echo "$f key RETURN" >> "$SCRATCH/in.txt"; done
rc=0
"$VELUNAR" --headless --virtual-clock --seed 3 --game "$DEMO" --start main.txt --input "$SCRATCH/in.txt" \
  --quit-after 8000 --trace "$SCRATCH/t.txt" --text-hook "$SCRATCH/hook.txt" > "$SCRATCH/out.txt" 2>&1 || rc=$?
expect_eq "$rc" 0 "exit code"
expect_line "$SCRATCH/t.txt" '^F[0-9]+ GAME END #$' "the demo is played to its end"

python3 - "$SCRATCH/hook.txt" "$SCRATCH/t.txt" > "$SCRATCH/checks.txt" <<'PY'
import re, sys
hook = open(sys.argv[1], encoding='utf-8').read()
trace = open(sys.argv[2], encoding='utf-8').read().splitlines()
entries = [e for e in hook.split('\n\n') if e.strip('\n')]
pages, choices = [], []
for e in entries:
    if e.startswith('［選択肢］\n'):
        choices.append(e)
        continue
    m = re.match(r'【([^】]*)】', e)
    speaker, text = (m.group(1), e[m.end():]) if m else ('', e)
    pages.append((speaker, re.sub(r'《[^》]*》', '', text).rstrip('\n')))
traced = []
for line in trace:
    m = re.match(r'F\d+ PAGE w\d+ ([^|]*)\|(.*)$', line)
    if m:
        page = (m.group(1), m.group(2).replace('\\n', '\n').rstrip('\n'))
        if page != ('', ''):  # a page without speaker and text is not written
            traced.append(page)
ok = pages == traced and len(pages) > 20
print('%s the hook has the pages of the trace (%d hook, %d trace)' % ('ok' if ok else 'FAIL', len(pages), len(traced)))
if not ok:
    for i, (a, b) in enumerate(zip(pages, traced)):
        if a != b:
            print('FAIL first difference at page %d: %r != %r' % (i, a, b))
            break
print('%s speakers in 【】 (%d pages with one)' % ('ok' if any(s for s, _ in pages) else 'FAIL',
                                                  sum(1 for s, _ in pages if s)))
print('%s ruby after its base' % ('ok' if '明日は十五夜《じゅうごや》だよ。' in hook else 'FAIL'))
want = '［選択肢］\n――月見に持っていくもの――\n・お団子を作っていく\n・すすきを摘みにいく'
print('%s the list choice with its rows' % ('ok' if want in choices else 'FAIL'))
PY
[ -s "$SCRATCH/checks.txt" ] || fail "the hook checks did not run"
while read -r status rest; do
  if [ "$status" = ok ]; then pass; else fail "$rest"; fi
done < "$SCRATCH/checks.txt"

# To standard output, and only with the option.
printf '60 key RETURN\n100 key RETURN\n' > "$SCRATCH/in-short.txt"
rc=0
"$VELUNAR" --headless --virtual-clock --seed 3 --game "$DEMO" --start main.txt --input "$SCRATCH/in-short.txt" \
  --quit-after 150 --text-hook stdout > "$SCRATCH/stdout.txt" 2> /dev/null || rc=$?
expect_eq "$rc" 0 "stdout: exit code"
first=$(head -1 "$SCRATCH/hook.txt")
if [ -n "$first" ]; then
  expect_eq "$(head -1 "$SCRATCH/stdout.txt")" "$first" "stdout: the first page as in the file"
else
  fail "no first page in the hook file"
fi
rc=0
"$VELUNAR" --headless --virtual-clock --seed 3 --game "$DEMO" --start main.txt --input "$SCRATCH/in-short.txt" \
  --quit-after 150 > "$SCRATCH/stdout-off.txt" 2> /dev/null || rc=$?
expect_eq "$rc" 0 "off: exit code"
expect_eq "$(wc -c < "$SCRATCH/stdout-off.txt")" 0 "off: nothing written without the option"
rc=0
"$VELUNAR" --headless --game "$DEMO" --text-hook "$SCRATCH/no/such/folder/hook.txt" > /dev/null 2> "$SCRATCH/err.txt" || rc=$?
expect_eq "$rc" 2 "a hook file that cannot be written is a command-line error"
expect_line "$SCRATCH/err.txt" 'cannot write text hook' "and says so"
finish
