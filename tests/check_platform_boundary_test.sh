#!/usr/bin/env bash
# The boundary check itself: clean on a small tree, and failing on each kind
# of planted violation (including in a header), while the same code inside
# src/platform/ and a member function named time() pass.
set -u
check=$(dirname "$0")/check_platform_boundary.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

fresh() {
  rm -rf "$tmp/tree"
  mkdir -p "$tmp/tree/src/platform" "$tmp/tree/src/core"
  printf '#include <SDL.h>\n#include <cstdio>\nFILE* f = std::fopen("x", "r");\nint r = std::rand();\n' \
    >"$tmp/tree/src/platform/Ok.cpp"
  printf '#include "platform/System.h"\nint F(Clock& c) { return c.time() + p->rand() + platform::Random(); }\n// time(nullptr) in a comment\n' \
    >"$tmp/tree/src/core/Clean.cpp"
}

expect() {  # expect <0|1> <label>
  bash "$check" "$tmp/tree" >"$tmp/out" 2>&1
  local rc=$?
  if [ "$rc" -ne "$1" ]; then
    echo "FAIL: $2: exit $rc, expected $1"
    cat "$tmp/out"
    fail=1
  fi
}

fresh
expect 0 "clean tree"

cases=(
  'core/Bad.cpp|#include <SDL.h>'
  'core/Bad.cpp|#include <sys/stat.h>'
  'core/Bad.cpp|FILE* f = std::fopen("a", "r");'
  'core/Bad.cpp|FILE* f = fopen("a", "r");'
  'core/Bad.cpp|int x = std::rand() & 1;'
  'core/Bad.cpp|void S() { srand(1); }'
  'core/Bad.cpp|long t = std::time(nullptr);'
  'core/Bad.h|inline const char* H() { return getenv("HOME"); }'
  'app/Bad.cpp|auto r = [] { return std::rand(); };'
)
for c in "${cases[@]}"; do
  fresh
  file=${c%%|*}
  mkdir -p "$(dirname "$tmp/tree/src/$file")"
  printf '%s\n' "${c#*|}" >"$tmp/tree/src/$file"
  expect 1 "planted in src/$file: ${c#*|}"
done

bash "$check" "$tmp/missing" >/dev/null 2>&1 && { echo "FAIL: a missing tree passed"; fail=1; }

if [ "$fail" -eq 0 ]; then echo "boundary check self-test passed (${#cases[@]} planted cases)"; fi
exit $fail
