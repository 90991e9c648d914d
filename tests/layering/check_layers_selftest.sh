#!/usr/bin/env bash
# The layering check must notice a wrong-way include: a copy of a tiny tree
# where script/ includes scene/ fails it, the same tree without it passes.
set -euo pipefail
check=$1
scratch=$(mktemp -d) || { echo "no scratch folder"; exit 1; }
[ -n "$scratch" ] && [ -d "$scratch" ] || { echo "no scratch folder"; exit 1; }
trap 'rm -rf -- "$scratch"' EXIT
mkdir -p "$scratch/src/script" "$scratch/src/scene" "$scratch/src/core"
echo '#include "core/Task.h"' >"$scratch/src/script/A.cpp"
echo '#include "script/A.h"' >"$scratch/src/scene/B.cpp"
"$check" "$scratch" >/dev/null || { echo "clean tree refused"; exit 1; }
echo '#include "scene/Scene.h"' >>"$scratch/src/script/A.cpp"
if out=$("$check" "$scratch"); then
  echo "wrong-way include not noticed"
  exit 1
fi
grep -q 'wrong-way include: .*src/script/A.cpp' <<<"$out" || { echo "unexpected report: $out"; exit 1; }
echo "layering check notices a wrong-way include"
