#!/usr/bin/env bash
# Fails when a file under src/ but outside src/platform/ includes a system
# library header that only the platform layer may use, or calls a C library
# service the platform layer wraps: fopen (platform/Files.h), rand and srand
# (platform/System.h), time and getenv (platform/System.h).
# Usage: check_platform_boundary.sh [source root, default .]
set -u
root=${1:-.}
if [ ! -d "$root/src" ]; then
  echo "no src/ folder under $root"
  exit 2
fi
status=0

header_pattern='^\s*#\s*include\s*[<"](SDL[^>"]*|imgui[^>"]*|ft2build\.h|freetype/[^>"]*|fontconfig/[^>"]*|libav[a-z]*/[^>"]*|libsw[a-z]*/[^>"]*|vorbis/[^>"]*|mpg123\.h|sndfile\.h|iconv\.h|unistd\.h|fcntl\.h|dirent\.h|pthread\.h|sys/[^>"]*|dlfcn\.h)[>"]'
header_hits=$(grep -rnE "$header_pattern" "$root/src" 2>/dev/null | grep -v "^$root/src/platform/")
if [ -n "$header_hits" ]; then
  echo "system headers outside src/platform/:"
  echo "$header_hits"
  status=1
fi

# A call: the name not preceded by a letter, digit, '_', '.' or '->' (members
# of our own classes may be called time() or rand()), then '('. Whole-line
# comments are skipped.
call_pattern='(^|[^A-Za-z0-9_.>])(fopen|rand|srand|time|getenv)\('
call_hits=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.c' "$call_pattern" "$root/src" 2>/dev/null |
  grep -v "^$root/src/platform/" | grep -vE '^[^:]+:[0-9]+:\s*//')
if [ -n "$call_hits" ]; then
  echo "C library calls outside src/platform/ (use the platform layer's wrappers):"
  echo "$call_hits"
  status=1
fi

if [ "$status" -eq 0 ]; then echo "platform boundary clean"; fi
exit $status
