#!/usr/bin/env bash
# The window tests of the unit-test program under a private X server: with a
# real display the menu-bar click and the other pointer tests run instead of
# being skipped, and a skip counts as a failure.
source "$(dirname "$0")/lib/common.bash"
TESTS="$BUILD_DIR/tests/velunar_tests"
[ -x "$TESTS" ] || { fail "missing $TESTS"; finish; }
if start_xvfb; then
  rc=0
  VELUNAR_REQUIRE_DISPLAY=1 SDL_VIDEODRIVER=x11 timeout -k 5 120 "$TESTS" --gtest_filter='WindowSdl*' \
    > "$SCRATCH/out.txt" 2>&1 || rc=$?
  stop_xvfb
  expect_eq "$rc" 0 "the window tests pass under Xvfb"
  expect_line "$SCRATCH/out.txt" '^\[       OK \] WindowSdlTest\.ClickOnATopLevelMenuItemSendsItsCommand' \
    "the menu-bar click ran"
  expect_no_line "$SCRATCH/out.txt" '^\[  SKIPPED \]' "nothing skipped"
  [ "$FAILS" -eq 0 ] || grep -E '^\[  (FAILED|SKIPPED) |Failure' "$SCRATCH/out.txt" | head -20 || true
else
  fail "no X server for the window tests"
fi
finish
