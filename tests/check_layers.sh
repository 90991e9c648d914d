#!/usr/bin/env bash
# Fails when a source folder includes a folder above it. The table is the
# layering of docs/ARCHITECTURE.md: each folder may include itself and the
# folders listed after it, nothing else of src/.
#   check_layers.sh [ROOT]   ROOT holds src/ (default: the current folder)
set -u
root=${1:-.}
declare -A allowed=(
  [platform]="platform"
  [core]="core platform"
  [res]="res core platform"
  [gfx]="gfx core platform"
  [save]="save core platform"
  [script]="script save res core platform"
  [sound]="sound save core platform"
  [scene]="scene script save gfx res core platform"
  [text]="text script save gfx res core platform"
  [screens]="screens scene text sound script save gfx res core platform"
  [app]="app screens scene text sound script save gfx res core platform"
  [fixtool]="fixtool platform"
)
status=0
for dir in "$root"/src/*/; do
  folder=$(basename "$dir")
  if [ -z "${allowed[$folder]+x}" ]; then
    echo "src/$folder/ has no place in the layering table"
    status=1
    continue
  fi
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    target=${line#*\"}
    target=${target%%/*}
    # Only project folders count; "foo/bar.h" of a system library is not ours.
    [ -d "$root/src/$target" ] || continue
    case " ${allowed[$folder]} " in
      *" $target "*) ;;
      *) echo "wrong-way include: $line"; status=1 ;;
    esac
  done < <(grep -rnE '^\s*#\s*include\s*"[a-z]+/' "$dir" 2>/dev/null)
done
[ $status -eq 0 ] && echo "layering clean"
exit $status
