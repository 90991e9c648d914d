# Shared helpers of the end-to-end scripts: a private registry, runtime folder
# and scratch folder per test, and checks on the trace.
#
# Every script runs with errexit, nounset and pipefail. A command whose failure
# is part of the test is run as `cmd || rc=$?` (or inside an `if`).
set -euo pipefail
: "${VELUNAR:?VELUNAR must name the velunar binary}"
: "${BUILD_DIR:?}"

# The scratch folder: everything a test writes lands below it, so a folder that
# cannot be made stops the test before anything runs.
scratch_die() { echo "cannot use a scratch folder: $*" >&2; exit 1; }
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/velunar-e2e.XXXXXX" 2> /dev/null) || scratch_die "mktemp failed (TMPDIR=${TMPDIR:-unset})"
case "$SCRATCH" in
  /*/*) ;;  # absolute and at least two levels deep
  *) scratch_die "'$SCRATCH' is not a private folder" ;;
esac
[ -d "$SCRATCH" ] && [ -O "$SCRATCH" ] && [ -z "$(ls -A "$SCRATCH")" ] || scratch_die "'$SCRATCH' is not an empty folder of ours"
SCRATCH=$(cd "$SCRATCH" && pwd -P)

# scratch_rm PATH...: removes files or folders, refusing (and failing the
# script) for any path that is not strictly inside the scratch folder.
scratch_rm() {
  local p real
  for p in "$@"; do
    real=$(realpath -m -- "$p")
    case "$real" in
      "$SCRATCH"/?*) ;;
      *) echo "refusing to remove '$p': outside the scratch folder $SCRATCH" >&2; return 1 ;;
    esac
  done
  rm -rf -- "$@"
}

# E2E_KEEP=DIR keeps the scratch folder (games, traces, snapshots) in DIR for a
# look afterwards; DIR must not exist yet.
scratch_cleanup() {
  local j
  for j in $(jobs -p); do kill "$j" 2> /dev/null || true; done
  if [ -n "${E2E_KEEP:-}" ]; then
    if [ -e "$E2E_KEEP" ]; then
      echo "E2E_KEEP: $E2E_KEEP exists, scratch folder not kept" >&2
    else
      cp -r "$SCRATCH" "$E2E_KEEP" || true
    fi
  fi
  case "$SCRATCH" in /*/*) rm -rf -- "$SCRATCH" ;; esac
}
trap scratch_cleanup EXIT

export XDG_CONFIG_HOME="$SCRATCH/config"
export XDG_RUNTIME_DIR="$SCRATCH/run"
export VELUNAR_REGISTRY="$SCRATCH/registry.reg"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
FAILS=0
PASSES=0

fail() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }
pass() { PASSES=$((PASSES + 1)); }

# expect_line FILE REGEX DESCRIPTION
expect_line() {
  if grep -Eq -- "$2" "$1"; then pass; else
    fail "$3: no line matching '$2' in $1"
    sed 's/^/    /' "$1" | head -40 || true
  fi
}
# expect_no_line FILE REGEX DESCRIPTION
expect_no_line() {
  if grep -Eq -- "$2" "$1"; then fail "$3: unexpected line matching '$2'"; else pass; fi
}
# expect_eq ACTUAL EXPECTED DESCRIPTION
expect_eq() {
  if [ "$1" = "$2" ]; then pass; else fail "$3: got '$1', expected '$2'"; fi
}

# start_xvfb: starts a private X server and exports DISPLAY. The server picks a
# free display number itself and writes it to us once it accepts connections
# (-displayfd), so neither a fixed number nor a sleep is needed; -noreset keeps
# it from resetting (and refusing connections meanwhile) each time its last
# client leaves. Returns 1 when Xvfb is missing or does not come up.
start_xvfb() {
  command -v Xvfb > /dev/null || { echo "Xvfb is not installed (tools/install-deps.sh installs it)"; return 1; }
  local fifo="$SCRATCH/xvfb.displayfd" n=""
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$fifo" > "$SCRATCH/xvfb.log" 2>&1 &
  XVFB_PID=$!
  read -r -t 20 n < "$fifo" || true
  if [ -z "$n" ]; then
    echo "Xvfb did not start:"; sed 's/^/    /' "$SCRATCH/xvfb.log" || true
    return 1
  fi
  export DISPLAY=":$n"
}
stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] || return 0
  kill "$XVFB_PID" 2> /dev/null || true
  wait "$XVFB_PID" 2> /dev/null || true
  XVFB_PID=""
  unset DISPLAY
}

finish() {
  echo "$PASSES passed, $FAILS failed"
  [ "$FAILS" -eq 0 ]
}
