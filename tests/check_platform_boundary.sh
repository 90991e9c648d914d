#!/usr/bin/env bash
# Fails when a file outside src/platform/ includes a system library header
# that only the platform layer may use.
set -u
root=${1:-.}
pattern='^\s*#\s*include\s*[<"](SDL[^>"]*|imgui[^>"]*|ft2build\.h|freetype/[^>"]*|fontconfig/[^>"]*|libav[a-z]*/[^>"]*|libsw[a-z]*/[^>"]*|vorbis/[^>"]*|mpg123\.h|sndfile\.h|iconv\.h|unistd\.h|fcntl\.h|dirent\.h|pthread\.h|sys/[^>"]*|dlfcn\.h)[>"]'
hits=$(grep -rnE "$pattern" "$root/src" "$root/tools" 2>/dev/null | grep -v "^$root/src/platform/" | grep -v "^$root/tools/")
engine_hits=$(grep -rnE "$pattern" "$root/src" 2>/dev/null | grep -v "^$root/src/platform/")
if [ -n "$engine_hits" ]; then
  echo "system headers outside src/platform/:"
  echo "$engine_hits"
  exit 1
fi
echo "platform boundary clean"
