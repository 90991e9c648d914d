# Shared helpers of the end-to-end scripts: a private registry, runtime folder
# and scratch folder per test, and checks on the trace.
set -u
: "${VELUNAR:?VELUNAR must name the velunar binary}"
: "${BUILD_DIR:?}"
SCRATCH=$(mktemp -d)
# E2E_KEEP=DIR keeps the scratch folder (games, traces, snapshots) in DIR for a look afterwards.
trap 'kill $(jobs -p) 2>/dev/null; [ -n "${E2E_KEEP:-}" ] && rm -rf "$E2E_KEEP" && cp -r "$SCRATCH" "$E2E_KEEP"; rm -rf "$SCRATCH"' EXIT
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
  if grep -Eq -- "$2" "$1"; then pass; else fail "$3: no line matching '$2' in $1"; sed 's/^/    /' "$1" | head -40; fi
}
# expect_no_line FILE REGEX DESCRIPTION
expect_no_line() {
  if grep -Eq -- "$2" "$1"; then fail "$3: unexpected line matching '$2'"; else pass; fi
}
# expect_eq ACTUAL EXPECTED DESCRIPTION
expect_eq() {
  if [ "$1" = "$2" ]; then pass; else fail "$3: got '$1', expected '$2'"; fi
}

finish() {
  echo "$PASSES passed, $FAILS failed"
  [ "$FAILS" -eq 0 ]
}
